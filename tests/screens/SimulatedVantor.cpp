// Vantor.so's five functions over simulated servers instead of the real
// providers: the screens run listings and commands against them as against
// real ones, from several workers at once. Each computer name is a server of
// its own, made at its first opening; a killed process is gone from its
// next listing. The tests steer the servers through the exported
// SimulatedVantor... functions below.
#include "SimulatedServer.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

using vantor::test::TSimServer;
using vantor::test::TSimState;

// By default every process runs in session 2 of alice, ids from 1001 on.
constexpr uint32_t kDefaultProcesses = 40;
constexpr uint32_t kFirstId = 1000;
constexpr uint32_t kProcessesPerSession = 50;
constexpr uint32_t kProcessNames = 25;

std::string Name(const char* Text) { return Text ? Text : ""; }

struct TSimFleet {
    std::mutex Lock;
    std::condition_variable GateChanged;
    uint32_t iProcesses = kDefaultProcesses; // for servers made from now on
    uint32_t iChurn = 0;                     // processes replaced at every listing
    std::map<std::string, std::unique_ptr<TSimState>> Servers;
    std::map<std::string, uint32_t> NextId;
    std::map<std::string, uint32_t> Failing; // opening fails with the code
    std::map<std::string, bool> Gated;       // its next listing waits after its snapshot
    int iWaiting = 0;
    int iListings = 0;
    unsigned iGateGeneration = 0;

    TSimState& Server(const std::string& Name)
    {
        std::unique_ptr<TSimState>& state = Servers[Name];
        if (!state) {
            state = std::make_unique<TSimState>();
            const uint32_t sessions = std::max(1u, iProcesses / kProcessesPerSession);
            state->Sessions.push_back({0, ""});
            for (uint32_t s = 0; s < sessions; ++s)
                state->Sessions.push_back({2 + s, s == 0 ? "alice" : "user" + std::to_string(s)});
            for (uint32_t i = 1; i <= iProcesses; ++i)
                state->Processes.push_back({2 + i % sessions, kFirstId + i, ProcessName(i)});
            NextId[Name] = kFirstId + iProcesses + 1;
        }
        return *state;
    }

    static std::string ProcessName(uint32_t i)
    {
        return i <= kDefaultProcesses ? "job" : "job" + std::to_string(i % kProcessNames);
    }
};

TSimFleet& Fleet()
{
    static TSimFleet fleet;
    return fleet;
}

// One connection to a simulated server: every call under the fleet's lock.
class TLockedServer final : public ts::TServer {
public:
    TLockedServer(std::string Name, TSimState& State)
        : sName(std::move(Name)), Inner(std::make_unique<TSimServer>(State)), State(State)
    {
    }
    ~TLockedServer() override
    {
        std::lock_guard<std::mutex> guard(Fleet().Lock);
        Inner.reset();
    }

    bool Snapshot(ts::TSnapshot& Snapshot) override
    {
        TSimFleet& fleet = Fleet();
        std::unique_lock<std::mutex> guard(fleet.Lock);
        ++fleet.iListings;
        const bool bDone = Inner->Snapshot(Snapshot);
        Churn(fleet);
        // A gated listing has its snapshot and waits before it answers.
        auto gated = fleet.Gated.find(sName);
        if (gated != fleet.Gated.end() && gated->second) {
            gated->second = false;
            ++fleet.iWaiting;
            const unsigned generation = fleet.iGateGeneration;
            fleet.GateChanged.wait(guard, [&] { return fleet.iGateGeneration != generation; });
            --fleet.iWaiting;
        }
        return bDone;
    }
    bool TerminateProcess(uint32_t ProcessId, std::optional<uint32_t> Session) override
    {
        return Locked([&] {
            if (!Inner->TerminateProcess(ProcessId, Session))
                return false;
            std::erase_if(State.Processes,
                          [&](const ts::TProcessRecord& p) { return p.ProcessId == ProcessId; });
            return true;
        });
    }
    bool SendMessage(uint32_t SessionId, std::string_view Title, std::string_view Message) override
    {
        return Locked([&] { return Inner->SendMessage(SessionId, Title, Message); });
    }
    bool DisconnectSession(uint32_t SessionId) override
    {
        return Locked([&] { return Inner->DisconnectSession(SessionId); });
    }
    bool LogoffSession(uint32_t SessionId) override
    {
        return Locked([&] { return Inner->LogoffSession(SessionId); });
    }
    uint32_t LastError() const override
    {
        std::lock_guard<std::mutex> guard(Fleet().Lock);
        return Inner->LastError();
    }
    void SetListingFollows(bool bFollows) override
    {
        Locked([&] {
            Inner->SetListingFollows(bFollows);
            return true;
        });
    }

private:
    template <typename TStep>
    bool Locked(TStep Step)
    {
        std::lock_guard<std::mutex> guard(Fleet().Lock);
        return Step();
    }

    // Processes come and go between listings, as on a busy server.
    void Churn(TSimFleet& Fleet)
    {
        uint32_t& next = Fleet.NextId[sName];
        for (uint32_t i = 0; i < Fleet.iChurn && !State.Processes.empty(); ++i) {
            ts::TProcessRecord record = State.Processes.front();
            State.Processes.erase(State.Processes.begin());
            record.ProcessId = next++;
            State.Processes.push_back(record);
        }
    }

    std::string sName;
    std::unique_ptr<TSimServer> Inner;
    TSimState& State;
};

class TSimFleetProvider final : public ts::TProvider {
public:
    std::unique_ptr<ts::TServer> OpenServer(std::string_view Name, uint32_t& Error) override
    {
        TSimFleet& fleet = Fleet();
        std::lock_guard<std::mutex> guard(fleet.Lock);
        const std::string name(Name);
        auto failing = fleet.Failing.find(name);
        if (failing != fleet.Failing.end()) {
            Error = failing->second;
            return nullptr;
        }
        return std::make_unique<TLockedServer>(name, fleet.Server(name));
    }
};

} // namespace

namespace ts {
TProvider& DefaultProvider()
{
    static TSimFleetProvider provider;
    return provider;
}
} // namespace ts

#define SIMULATED_EXPORT extern "C" __attribute__((visibility("default")))

// Listings made so far, by all servers together.
SIMULATED_EXPORT int SimulatedVantorListings()
{
    std::lock_guard<std::mutex> guard(Fleet().Lock);
    return Fleet().iListings;
}

// Forgets every server; those made from now on hold Processes processes
// (up to 40: all in session 2 of alice; more: 50 to a session) and replace
// Churn of them by new ones at every listing.
SIMULATED_EXPORT void SimulatedVantorReset(unsigned Processes, unsigned Churn)
{
    TSimFleet& fleet = Fleet();
    std::lock_guard<std::mutex> guard(fleet.Lock);
    fleet.Servers.clear();
    fleet.NextId.clear();
    fleet.Failing.clear();
    fleet.Gated.clear();
    fleet.iProcesses = Processes;
    fleet.iChurn = Churn;
}

// The process Id of Server is gone.
SIMULATED_EXPORT void SimulatedVantorRemove(const char* Server, unsigned Id)
{
    TSimFleet& fleet = Fleet();
    std::lock_guard<std::mutex> guard(fleet.Lock);
    std::erase_if(fleet.Server(Name(Server)).Processes,
                  [&](const ts::TProcessRecord& p) { return p.ProcessId == Id; });
}

// Opening Server fails with Code from now on; 0: it answers again.
SIMULATED_EXPORT void SimulatedVantorFail(const char* Server, unsigned Code)
{
    TSimFleet& fleet = Fleet();
    std::lock_guard<std::mutex> guard(fleet.Lock);
    if (Code == 0)
        fleet.Failing.erase(Name(Server));
    else
        fleet.Failing[Name(Server)] = Code;
}

// The next listing of Server takes its snapshot, then waits until the gates open.
SIMULATED_EXPORT void SimulatedVantorGate(const char* Server)
{
    std::lock_guard<std::mutex> guard(Fleet().Lock);
    Fleet().Gated[Name(Server)] = true;
}

SIMULATED_EXPORT int SimulatedVantorWaiting()
{
    std::lock_guard<std::mutex> guard(Fleet().Lock);
    return Fleet().iWaiting;
}

SIMULATED_EXPORT void SimulatedVantorOpenGates()
{
    TSimFleet& fleet = Fleet();
    {
        std::lock_guard<std::mutex> guard(fleet.Lock);
        ++fleet.iGateGeneration;
        fleet.Gated.clear();
    }
    fleet.GateChanged.notify_all();
}

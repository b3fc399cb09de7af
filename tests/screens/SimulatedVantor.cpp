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

// The servers' clock when they are made, in seconds since 1970; every
// listing moves it on by kTickMs, in which each process uses kTickCpuMs
// (1% of a processor).
constexpr int64_t kSimEpoch = 1800000000;
constexpr uint64_t kTickMs = 2000;
constexpr uint64_t kTickCpuMs = 20;
constexpr int64_t kHour = 3600;

std::string Name(const char* Text) { return Text ? Text : ""; }

// The details of a made server's session: alice's session 2 is an active
// ssh login; of the others, the odd are xrdp desktops disconnected for 9
// hours, the even active ssh logins.
ts::TSessionRecord DefaultSession(uint32_t Id, std::string User)
{
    ts::TSessionRecord s;
    s.SessionId = Id;
    s.UserName = std::move(User);
    if (Id == 0)
        return s;
    const uint32_t n = Id - 2;
    const bool bDesktop = n % 2 == 1;
    s.Kind = bDesktop ? ts::TSessionKind::Xrdp : ts::TSessionKind::Ssh;
    s.State = bDesktop ? ts::TSessionState::Disconnected : ts::TSessionState::Active;
    s.Client = bDesktop ? "" : "10.0.0." + std::to_string(2 + n % 250);
    s.LogonTime = kSimEpoch - (bDesktop ? 36 : 1) * kHour;
    s.DisconnectedSince = bDesktop ? kSimEpoch - 9 * kHour : -1;
    s.IdleSeconds = bDesktop ? -1 : 30 * (n + 1);
    return s;
}

// A process of Session, as old as the session.
ts::TProcessRecord SessionProcess(const ts::TSessionRecord& Session, uint32_t Id, std::string Name)
{
    ts::TProcessRecord p;
    p.SessionId = Session.SessionId;
    p.ProcessId = Id;
    p.ProcessName = std::move(Name);
    p.Owner = Session.UserName.empty() ? "root" : Session.UserName;
    p.MemoryKiB = 1024 + Id % 1024;
    p.AgeMs = Session.LogonTime >= 0 ? uint64_t(kSimEpoch - Session.LogonTime) * 1000 : 0;
    return p;
}

ts::TSessionKind KindOf(const std::string& Word)
{
    for (auto [word, kind] :
         {std::pair{"ssh", ts::TSessionKind::Ssh}, std::pair{"xrdp", ts::TSessionKind::Xrdp},
          std::pair{"X2Go", ts::TSessionKind::X2Go},
          std::pair{"console", ts::TSessionKind::Console}})
        if (Word == word)
            return kind;
    return ts::TSessionKind::Other;
}

ts::TSessionState StateOf(const std::string& Word)
{
    for (auto [word, state] : {std::pair{"active", ts::TSessionState::Active},
                               std::pair{"disconnected", ts::TSessionState::Disconnected},
                               std::pair{"closing", ts::TSessionState::Closing}})
        if (Word == word)
            return state;
    return ts::TSessionState::Unknown;
}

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
            state->Sessions.push_back(DefaultSession(0, ""));
            for (uint32_t s = 0; s < sessions; ++s)
                state->Sessions.push_back(
                    DefaultSession(2 + s, s == 0 ? "alice" : "user" + std::to_string(s)));
            for (uint32_t i = 1; i <= iProcesses; ++i)
                state->Processes.push_back(SessionProcess(state->Sessions[1 + i % sessions],
                                                          kFirstId + i, ProcessName(i)));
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
        for (ts::TProcessRecord& p : State.Processes) {
            p.AgeMs += kTickMs;
            p.CpuMs += kTickCpuMs;
        }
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
    // A session logged off is gone from the next listing.
    bool LogoffSession(uint32_t SessionId) override
    {
        return Locked([&] {
            if (!Inner->LogoffSession(SessionId))
                return false;
            std::erase_if(State.Processes,
                          [&](const ts::TProcessRecord& p) { return p.SessionId == SessionId; });
            return true;
        });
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

// A session of User with Processes processes joins Server, or replaces the
// session Id there: of Kind and State (the interface's words), from Client,
// disconnected DisconnectedFor seconds ago (-1: not, or unknown), idle for
// Idle seconds (-1: unknown), logged on an hour before it was made.
SIMULATED_EXPORT void SimulatedVantorAddSession(const char* Server, unsigned Id, const char* User,
                                                const char* Kind, const char* State,
                                                const char* Client, long DisconnectedFor, long Idle,
                                                unsigned Processes)
{
    TSimFleet& fleet = Fleet();
    std::lock_guard<std::mutex> guard(fleet.Lock);
    TSimState& server = fleet.Server(Name(Server));
    std::erase_if(server.Sessions, [&](const ts::TSessionRecord& s) { return s.SessionId == Id; });
    std::erase_if(server.Processes, [&](const ts::TProcessRecord& p) { return p.SessionId == Id; });
    ts::TSessionRecord session;
    session.SessionId = Id;
    session.UserName = Name(User);
    session.Kind = KindOf(Name(Kind));
    session.State = StateOf(Name(State));
    session.Client = Name(Client);
    session.LogonTime = kSimEpoch - kHour;
    session.DisconnectedSince = DisconnectedFor >= 0 ? kSimEpoch - DisconnectedFor : -1;
    session.IdleSeconds = Idle;
    auto at = std::find_if(server.Sessions.begin(), server.Sessions.end(),
                           [&](const ts::TSessionRecord& s) { return s.SessionId > Id; });
    server.Sessions.insert(at, session);
    uint32_t& next = fleet.NextId[Name(Server)];
    for (unsigned i = 0; i < Processes; ++i)
        server.Processes.push_back(SessionProcess(session, next++, "app"));
}

// The commands Server was asked to carry out, one a line: "logoff 7".
// Returns the length of the whole text; writes as much of it as fits.
SIMULATED_EXPORT size_t SimulatedVantorCommands(const char* Server, char* Out, size_t Size)
{
    std::lock_guard<std::mutex> guard(Fleet().Lock);
    std::string text;
    for (const vantor::test::TSimCall& call : Fleet().Server(Name(Server)).Calls)
        text += call.sOperation + " " + std::to_string(call.iId) + "\n";
    if (Size > 0) {
        const size_t n = std::min(text.size(), Size - 1);
        text.copy(Out, n);
        Out[n] = 0;
    }
    return text.size();
}

// KILL_PROCESS through the server's sudo against the same KILL without it,
// side by side over one open master of an account with a sudo rule without
// password. Without sudo the script kills directly, as it does for root: the
// account's own process. Through sudo -n it kills another account's process
// (this program's child; the fleet's server is this machine). Each with the
// fresh listing a KILL answers with, and alone, as when more commands follow.
// Then a batch: N kills of another account's processes as one run of
// requests on one handle (MORE_FOLLOWS on all but the last), timed whole,
// each answered: through the sudo account (the run's kills after the first go
// to one sudo run of the root code) and, over a master of root's, the same
// batch as root (the same loop, without sudo), alternating, the median of a
// few. Started as root it brings up a fleet of its own whose sshd lets the
// client's key in as root too, runs itself as the fleet's client and removes
// the fleet again.
//
//   bench_host_sudo [rounds] [batch]     (default 30 rounds, a batch of 2000)

#include "Fleet.h"
#include "FleetBenchRun.h"
#include "MasterRegistryUnit.h"
#include "NetConnectUnit.h"
#include "sshlink/ControlPath.h"
#include "sshlink/SshMux.h"
#include "sshlink/SshProcess.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using tslbench::Median;
using tslbench::TimeMs;

// Vantor.so's functions, as the worker binds them.
struct TVantor {
    void* (*Init)(const char*) = nullptr;
    void (*SetValue)(void*, const char*, const char*) = nullptr;
    int (*Execute)(void*, const char*, const char**) = nullptr;
    void (*Free)(void*) = nullptr;
    std::string Account; // the account the master was opened as

    void (*Clear)(void*) = nullptr;

    // KILL_PROCESS of each of Pids (with its session, where known) as one
    // run on one handle: how many were answered as done.
    size_t KillRun(const std::vector<std::pair<pid_t, std::string>>& Pids,
                   std::vector<double>* Each = nullptr) const
    {
        void* handle = Init("SRV1");
        size_t done = 0;
        for (size_t i = 0; i < Pids.size(); ++i) {
            Clear(handle);
            SetValue(handle, "REMOTE_ACCOUNT", Account.c_str());
            SetValue(handle, "PROCESS_ID", std::to_string(Pids[i].first).c_str());
            if (!Pids[i].second.empty())
                SetValue(handle, "SESSION_ID", Pids[i].second.c_str());
            const bool more = i + 1 < Pids.size();
            if (more)
                SetValue(handle, "MORE_FOLLOWS", "1");
            const char* output = nullptr;
            const double ms = TimeMs([&] { Execute(handle, "KILL_PROCESS", &output); });
            if (Each)
                Each->push_back(ms);
            const std::string answer = output ? output : "";
            done += more ? answer == "OK" : answer.find("ERROR:") == std::string::npos;
        }
        Free(handle);
        return done;
    }

    // One KILL_PROCESS of Pid on SRV1: its answer.
    std::string Kill(pid_t Pid, bool bMoreFollows) const
    {
        void* handle = Init("SRV1");
        SetValue(handle, "REMOTE_ACCOUNT", Account.c_str());
        SetValue(handle, "PROCESS_ID", std::to_string(Pid).c_str());
        if (bMoreFollows)
            SetValue(handle, "MORE_FOLLOWS", "1");
        const char* output = nullptr;
        Execute(handle, "KILL_PROCESS", &output);
        std::string answer = output ? output : "";
        Free(handle);
        return answer;
    }
};

// A process of the master's account, started over the master: what a KILL
// takes without rights of another account.
pid_t OwnSleeper(const std::string& Socket)
{
    sshlink::TProcessResult result;
    if (!sshlink::RunOverMaster(Socket, "sleep 600 </dev/null >/dev/null 2>&1 & echo $!",
                                std::string(), 10000, result))
        return -1;
    return static_cast<pid_t>(std::atoi(result.Out.c_str()));
}

// A process of this program's account: another account's, on the server.
pid_t ForeignSleeper()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// Count children of this program: another account's processes on the server.
std::vector<std::pair<pid_t, std::string>> ForeignSleepers(int Count)
{
    std::ifstream in("/proc/self/sessionid");
    std::string session;
    in >> session;
    if (session == "4294967295")
        session.clear();
    std::vector<std::pair<pid_t, std::string>> pids;
    for (int i = 0; i < Count; ++i)
        pids.emplace_back(ForeignSleeper(), session);
    return pids;
}

bool Killed(const std::string& Answer, bool bMoreFollows)
{
    return bMoreFollows ? Answer == "OK" : Answer.find("ERROR:") == std::string::npos;
}

int gBatch = 2000;
constexpr int gBatchRounds = 3;

int Measure(int Rounds, const tslssh::TFleet& Fleet)
{
    const std::string program = tslbench::ProgramPath();
    const std::string folder = program.substr(0, program.rfind('/'));
    void* library =
        ::dlopen((folder + "/Plugins/Actions/Vantor.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "Vantor.so not found beside the program\n");
        return 1;
    }
    TVantor vantor;
    vantor.Init = reinterpret_cast<void* (*)(const char*)>(::dlsym(library, "RequestInit"));
    vantor.SetValue = reinterpret_cast<void (*)(void*, const char*, const char*)>(
        ::dlsym(library, "RequestSetValue"));
    vantor.Execute = reinterpret_cast<int (*)(void*, const char*, const char**)>(
        ::dlsym(library, "RequestExecute"));
    vantor.Free = reinterpret_cast<void (*)(void*)>(::dlsym(library, "RequestFree"));
    vantor.Clear = reinterpret_cast<void (*)(void*)>(::dlsym(library, "RequestClear"));
    if (!Fleet.bSudo) {
        std::fprintf(stderr, "no sudo on this machine\n");
        return 1;
    }
    const auto masters = std::make_shared<TMasterRegistry>();
    TShareConnection connection(QStringLiteral("SRV1"),
                                QString::fromStdString(Fleet.SudoNoPasswordUser),
                                QString::fromStdString(Fleet.SudoNoPasswordPassword), masters);
    if (NetConnect(connection) != 0) {
        std::fprintf(stderr, "no master to SRV1\n");
        return 1;
    }
    vantor.Account = Fleet.SudoNoPasswordUser;
    const std::string socket =
        sshlink::ControlSocketPath(sshlink::ControlDirectory(), "SRV1", vantor.Account);

    // [with the listing, alone] x [direct, through sudo]
    std::vector<double> times[2][2];
    int failures = 0;
    for (int i = 0; i < Rounds; ++i) {
        for (int alone = 0; alone < 2; ++alone) {
            // Alternating which goes first, so neither always meets a warm cache.
            for (int k = 0; k < 2; ++k) {
                const int viaSudo = (i + k) % 2;
                const pid_t target = viaSudo ? ForeignSleeper() : OwnSleeper(socket);
                if (target <= 0) {
                    ++failures;
                    continue;
                }
                std::string answer;
                times[alone][viaSudo].push_back(
                    TimeMs([&] { answer = vantor.Kill(target, alone == 1); }));
                if (!Killed(answer, alone == 1)) {
                    ++failures;
                    std::fprintf(stderr, "KILL %s failed: %.200s\n",
                                 viaSudo ? "via sudo" : "direct", answer.c_str());
                }
                if (viaSudo) {
                    ::kill(target, SIGKILL);
                    ::waitpid(target, nullptr, 0);
                }
            }
        }
    }
    // The batch as the sudo account and as root, each over its own master,
    // alternating; root's master only where the fleet lets root in.
    TShareConnection rootConnection(QStringLiteral("SRV1"), QStringLiteral("root"), QString(),
                                    masters);
    const bool bRoot = NetConnect(rootConnection) == 0;
    if (!bRoot)
        std::fprintf(stderr, "no master to SRV1 as root: the batch runs through sudo alone\n");
    TVantor asRoot = vantor;
    asRoot.Account = "root";
    std::vector<double> batchMs[2], eachMs[2];
    size_t batchDone[2] = {0, 0};
    for (int i = 0; i < gBatchRounds; ++i) {
        for (int root = 0; root < (bRoot ? 2 : 1); ++root) {
            const auto pids = ForeignSleepers(gBatch);
            size_t done = 0;
            batchMs[root].push_back(
                TimeMs([&] { done = (root ? asRoot : vantor).KillRun(pids, &eachMs[root]); }));
            for (const auto& [pid, session] : pids) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            batchDone[root] += done;
            if (done != pids.size()) {
                std::fprintf(stderr, "run %s: %zu of %zu done\n", root ? "as root" : "via sudo",
                             done, pids.size());
                ++failures;
            }
        }
    }
    if (bRoot)
        NetDisconnect(rootConnection);

    NetDisconnect(connection);
    masters->EndAll();
    ::dlclose(library);

    const char* const names[2] = {"KILL with its listing", "KILL alone (more follow)"};
    for (int alone = 0; alone < 2; ++alone) {
        const double direct = Median(times[alone][0]), sudo = Median(times[alone][1]);
        std::printf("%-26s direct, median: %8.2f ms\n", names[alone], direct);
        std::printf("%-26s sudo -n, median: %7.2f ms   ratio %.2f\n", names[alone], sudo,
                    direct > 0 ? sudo / direct : 0);
    }
    for (int root = 0; root < 2; ++root) {
        std::vector<double> each = eachMs[root];
        if (each.size() >= 3)
            std::printf("last run, %-5s first KILL %.1f ms, second %.1f ms, last (with the "
                        "listing) %.1f ms\n",
                        root ? "root:" : "sudo:", each[each.size() - gBatch],
                        each[each.size() - gBatch + 1], each.back());
        std::sort(each.begin(), each.end());
        if (!each.empty())
            std::printf("one KILL of a run, %-7s median %.2f ms, 99th %.2f ms, most %.2f ms\n",
                        root ? "root:" : "sudo:", Median(each), each[each.size() * 99 / 100],
                        each.back());
    }
    const double sudoRun = Median(batchMs[0]), rootRun = Median(batchMs[1]);
    std::printf("run of %d KILLs, root, median:    %8.1f ms (%zu done in %d runs)\n", gBatch,
                rootRun, batchDone[1], bRoot ? gBatchRounds : 0);
    std::printf("run of %d KILLs, sudo -n, median: %8.1f ms (%zu done in %d runs)   ratio %.2f\n",
                gBatch, sudoRun, batchDone[0], gBatchRounds, rootRun > 0 ? sudoRun / rootRun : 0);
    std::printf("rounds: %d, failures: %d\n", Rounds, failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Read by the fleet's start alone: this benchmark's fleet lets root in.
    ::setenv("TSLSSH_FLEET_ROOT", "1", 1);
    if (argc > 2)
        gBatch = std::max(1, std::atoi(argv[2]));
    return tslbench::FleetBenchMain(argc, argv, 30, TSLSSH_FLEET_SCRIPT, TSLSSH_BENCH_STATE,
                                    Measure);
}

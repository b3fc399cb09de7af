// KILL_PROCESS through the server's sudo against the same KILL without it,
// side by side over one open master of an account with a sudo rule without
// password. Without sudo the script kills directly, as it does for root: the
// account's own process. Through sudo -n it kills another account's process
// (this program's child; the fleet's server is this machine). Each with the
// fresh listing a KILL answers with, and alone, as when more commands follow.
// Then a batch: N kills as one run of requests on one handle (MORE_FOLLOWS on
// all but the last), through sudo (the run's kills after the first go to one
// run of the root code) and directly, each answered, timed whole.
// Started as root it brings up a fleet of its own, runs itself as the
// fleet's client and removes the fleet again.
//
//   bench_host_sudo [rounds] [batch]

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
#include <sstream>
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
    size_t KillRun(const std::vector<std::pair<pid_t, std::string>>& Pids) const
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
            Execute(handle, "KILL_PROCESS", &output);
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

// Count processes of the master's account at once, with their audit
// session; empty when they could not be started.
std::vector<std::pair<pid_t, std::string>> OwnSleepers(const std::string& Socket, int Count)
{
    sshlink::TProcessResult result;
    const std::string command = "i=0; while [ $i -lt " + std::to_string(Count) +
                                " ]; do sleep 600 </dev/null >/dev/null 2>&1 & "
                                "echo $! $(cat /proc/self/sessionid); i=$((i + 1)); done";
    std::vector<std::pair<pid_t, std::string>> pids;
    if (!sshlink::RunOverMaster(Socket, command, std::string(), 120000, result))
        return pids;
    std::istringstream in(result.Out);
    long pid = 0;
    std::string session;
    while (in >> pid >> session)
        pids.emplace_back(static_cast<pid_t>(pid), session == "4294967295" ? "" : session);
    return pids;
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
    // The batch: the same run of kills through sudo and directly, one after
    // the other over the same master.
    double batchMs[2] = {0, 0};
    size_t batchDone[2] = {0, 0};
    for (int viaSudo = 1; viaSudo >= 0; --viaSudo) {
        const auto pids = viaSudo ? ForeignSleepers(gBatch) : OwnSleepers(socket, gBatch);
        if (pids.size() != static_cast<size_t>(gBatch)) {
            std::fprintf(stderr, "could not start %d processes\n", gBatch);
            ++failures;
            continue;
        }
        batchMs[viaSudo] = TimeMs([&] { batchDone[viaSudo] = vantor.KillRun(pids); });
        if (viaSudo)
            for (const auto& [pid, session] : pids) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        if (batchDone[viaSudo] != pids.size())
            ++failures;
    }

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
    std::printf("run of %d KILLs, direct:    %9.1f ms (%zu done)\n", gBatch, batchMs[0],
                batchDone[0]);
    std::printf("run of %d KILLs, sudo -n:   %9.1f ms (%zu done)   ratio %.2f\n", gBatch,
                batchMs[1], batchDone[1], batchMs[0] > 0 ? batchMs[1] / batchMs[0] : 0);
    std::printf("rounds: %d, failures: %d\n", Rounds, failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2)
        gBatch = std::max(1, std::atoi(argv[2]));
    return tslbench::FleetBenchMain(argc, argv, 30, TSLSSH_FLEET_SCRIPT, TSLSSH_BENCH_STATE,
                                    Measure);
}

// KILL_PROCESS through the server's sudo against the same KILL without it,
// side by side over one open master of an account with a sudo rule without
// password. Without sudo the script kills directly, as it does for root: the
// account's own process. Through sudo -n it kills another account's process
// (this program's child; the fleet's server is this machine). Each with the
// fresh listing a KILL answers with, and alone, as when more commands follow.
// Started as root it brings up a fleet of its own, runs itself as the
// fleet's client and removes the fleet again.
//
//   bench_host_sudo [rounds]

#include "Fleet.h"
#include "FleetBenchRun.h"
#include "MasterRegistryUnit.h"
#include "NetConnectUnit.h"
#include "sshlink/ControlPath.h"
#include "sshlink/SshMux.h"
#include "sshlink/SshProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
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

bool Killed(const std::string& Answer, bool bMoreFollows)
{
    return bMoreFollows ? Answer == "OK" : Answer.find("ERROR:") == std::string::npos;
}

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
    std::printf("rounds: %d, failures: %d\n", Rounds, failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return tslbench::FleetBenchMain(argc, argv, 30, TSLSSH_FLEET_SCRIPT, TSLSSH_BENCH_STATE,
                                    Measure);
}

// LIST of SRV1 over an open master, side by side with the same LIST with
// the details (DETAILS=1) and with ssh over the same socket running ps, and
// the cost of opening a master. Started as root it
// brings up a fleet of its own, runs itself as the fleet's client and removes
// the fleet again; inside a fleet (TSLSSH_FLEET set) it measures.
//
//   bench_host_ssh [rounds [processes]]
//
// With processes, that many more processes (sleep) of the fleet's client
// run on the server while it measures, as the users of a busy terminal
// server have them; they are ended by pid at the end.
//
// With VANTOR_COMPARE naming another build of Vantor.so, its LIST runs in
// the same rounds over the same master, right after ours.

#include "Fleet.h"
#include "FleetBenchRun.h"
#include "MasterRegistryUnit.h"
#include "NetConnectUnit.h"
#include "sshlink/ControlPath.h"
#include "sshlink/SshMux.h"
#include "sshlink/SshProcess.h"
#include "ts/ssh/SshScript.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using tslbench::Median;
using tslbench::ProgramPath;
using tslbench::TimeMs;

// The more processes to run on the server while measuring.
int gExtraProcesses = 0;

// Processes of our own (sleep) that end with it, by pid.
class TSleepers {
public:
    explicit TSleepers(int Count)
    {
        for (int i = 0; i < Count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                const int devnull = ::open("/dev/null", O_RDWR);
                ::dup2(devnull, 0);
                ::dup2(devnull, 1);
                ::execlp("sleep", "sleep", "3600", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (pid > 0)
                Pids.push_back(pid);
        }
    }
    ~TSleepers()
    {
        for (pid_t pid : Pids)
            ::kill(pid, SIGKILL);
        for (pid_t pid : Pids)
            ::waitpid(pid, nullptr, 0);
    }
    TSleepers(const TSleepers&) = delete;
    TSleepers& operator=(const TSleepers&) = delete;

private:
    std::vector<pid_t> Pids;
};

int Measure(int Rounds, const tslssh::TFleet& Fleet)
{
    const std::string folder = ProgramPath().substr(0, ProgramPath().rfind('/'));
    void* library =
        ::dlopen((folder + "/Plugins/Actions/Vantor.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "Vantor.so not found beside the program\n");
        return 1;
    }
    auto init = reinterpret_cast<void* (*)(const char*)>(::dlsym(library, "RequestInit"));
    auto execute = reinterpret_cast<int (*)(void*, const char*, const char**)>(
        ::dlsym(library, "RequestExecute"));
    auto release = reinterpret_cast<void (*)(void*)>(::dlsym(library, "RequestFree"));
    auto setValue = reinterpret_cast<void (*)(void*, const char*, const char*)>(
        ::dlsym(library, "RequestSetValue"));
    const char* otherPath = std::getenv("VANTOR_COMPARE");
    void* other = otherPath ? ::dlopen(otherPath, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (otherPath && !other) {
        std::fprintf(stderr, "cannot load %s\n", otherPath);
        return 1;
    }
    auto otherInit =
        other ? reinterpret_cast<void* (*)(const char*)>(::dlsym(other, "RequestInit")) : nullptr;
    auto otherExecute = other ? reinterpret_cast<int (*)(void*, const char*, const char**)>(
                                    ::dlsym(other, "RequestExecute"))
                              : nullptr;
    auto otherRelease =
        other ? reinterpret_cast<void (*)(void*)>(::dlsym(other, "RequestFree")) : nullptr;
    const TSleepers sleepers(gExtraProcesses);
    const auto masters = std::make_shared<TMasterRegistry>();
    TShareConnection keysConnection(QStringLiteral("SRV1"), QString(), QString(), masters);
    if (NetConnect(keysConnection) != 0) {
        std::fprintf(stderr, "no master to SRV1\n");
        return 1;
    }
    const std::string socket = sshlink::ControlSocketPath(sshlink::ControlDirectory(), "SRV1", "");
    sshlink::TProcessRun ps;
    ps.Argv = {"ssh",
               "-T",
               "-o",
               "BatchMode=yes",
               "-o",
               "ControlMaster=no",
               "-o",
               "ControlPath=" + socket,
               "--",
               "SRV1",
               "ps -e -o pid,sess,user,comm"};

    // The snapshot script through an ssh client: what a call costs when it
    // cannot speak to the master itself.
    sshlink::TProcessRun script = ps;
    script.Argv.back() = ts::ssh::kRemoteCommand;
    script.Input = ts::ssh::BuildScript(ts::ssh::TVerb::Snapshot, 0);

    // The floors: a channel that runs nothing, through an ssh client and
    // spoken to the master directly.
    sshlink::TProcessRun floor = ps;
    floor.Argv.back() = "true";

    std::vector<double> list, detailList, otherList, psTimes, scriptTimes, floorTimes,
        muxFloorTimes;
    size_t lines = 0, detailLines = 0;
    // One request on a fresh handle, as a worker makes it; its lines counted once.
    auto listing = [&](bool bDetails, size_t& Lines) {
        void* handle = init("SRV1");
        if (bDetails)
            setValue(handle, "DETAILS", "1");
        const char* output = nullptr;
        execute(handle, "LIST", &output);
        if (Lines == 0)
            for (const char* c = output; *c; ++c)
                Lines += *c == '\n';
        release(handle);
    };
    for (int i = 0; i < Rounds; ++i) {
        // Side by side, in turns, so that neither always runs first.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + i) % 2 == 0)
                list.push_back(TimeMs([&] { listing(false, lines); }));
            else
                detailList.push_back(TimeMs([&] { listing(true, detailLines); }));
        }
        if (other)
            otherList.push_back(TimeMs([&] {
                void* handle = otherInit("SRV1");
                const char* output = nullptr;
                otherExecute(handle, "LIST", &output);
                otherRelease(handle);
            }));
        psTimes.push_back(TimeMs([&] {
            sshlink::TProcessResult result;
            sshlink::RunProcess(ps, result);
        }));
        scriptTimes.push_back(TimeMs([&] {
            sshlink::TProcessResult result;
            sshlink::RunProcess(script, result);
        }));
        floorTimes.push_back(TimeMs([&] {
            sshlink::TProcessResult result;
            sshlink::RunProcess(floor, result);
        }));
        muxFloorTimes.push_back(TimeMs([&] {
            sshlink::TProcessResult result;
            sshlink::RunOverMaster(socket, "true", std::string(), 10000, result);
        }));
    }
    NetDisconnect(keysConnection);

    std::vector<double> keys, password;
    const int masterRounds = std::max(3, Rounds / 4);
    TShareConnection passwordConnection(QStringLiteral("SRV2"), QString::fromStdString(Fleet.User1),
                                        QString::fromStdString(Fleet.Password1), masters);
    // Each round opens its masters anew: the kept ones are ended first.
    for (int i = 0; i < masterRounds; ++i) {
        masters->EndAll();
        keys.push_back(TimeMs([&] { NetConnect(keysConnection); }));
        NetDisconnect(keysConnection);
        password.push_back(TimeMs([&] { NetConnect(passwordConnection); }));
        NetDisconnect(passwordConnection);
    }
    masters->EndAll();
    ::dlclose(library);
    if (other)
        ::dlclose(other);

    double listMedian = Median(list), psMedian = Median(psTimes);
    const double detailMedian = Median(detailList);
    std::printf("processes listed:                     %zu (%zu with details)\n",
                lines > 0 ? lines - 1 : 0, detailLines > 0 ? detailLines - 1 : 0);
    std::printf("LIST of SRV1 over the master, median: %8.2f ms (%d rounds)\n", listMedian, Rounds);
    std::printf("the same with DETAILS=1, median:      %8.2f ms (ratio details / plain %4.2f,"
                " goal <= 1.30)\n",
                detailMedian, listMedian > 0 ? detailMedian / listMedian : 0);
    if (other)
        std::printf("LIST of SRV1 by %s, median: %8.2f ms (ratio ours / that %4.2f)\n", otherPath,
                    Median(otherList), listMedian / Median(otherList));
    std::printf("ssh ps -e over the same socket, median: %6.2f ms\n", psMedian);
    std::printf("the script through an ssh client, median: %5.2f ms\n", Median(scriptTimes));
    std::printf("ssh true over the socket, median:     %8.2f ms\n", Median(floorTimes));
    std::printf("true spoken to the master, median:    %8.2f ms\n", Median(muxFloorTimes));
    std::printf("ratio LIST / ps:                      %8.2f\n",
                psMedian > 0 ? listMedian / psMedian : 0);
    std::printf("opening a master with keys, median:   %8.2f ms (%d rounds)\n", Median(keys),
                masterRounds);
    std::printf("opening a master with a password, median: %4.2f ms\n", Median(password));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    gExtraProcesses = argc > 2 ? std::max(0, std::min(30000, std::atoi(argv[2]))) : 0;
    return tslbench::FleetBenchMain(argc, argv, 40, TSLSSH_FLEET_SCRIPT, TSLSSH_BENCH_STATE,
                                    Measure);
}

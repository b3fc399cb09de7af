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
// few.
// Then the same for sessions: S logins of the client on SRV1, each ended
// with a sleep left running in its session, logged off as one run of
// LOGOFF_SESSIONs, and S more disconnected as one run of DISCONNECT_SESSIONs
// (a terminal session is hung up), through sudo and as root, alternating, the
// median of a few; each sleeper must have ended afterwards, and sudo's log
// tells how many sudo runs a run took (one per request without the root
// loop). Started as root it brings up a fleet of its own whose sshd lets the
// client's key in as root too, runs itself as the fleet's client and removes
// the fleet again.
//
//   bench_host_sudo [rounds] [batch] [sessions]
//
// rounds of single kills (default 30), a batch of that many kills (default
// 2000; 0 leaves out every kill), runs of that many sessions (default 200;
// 0 leaves the sessions out).

#include "Fleet.h"
#include "FleetBenchRun.h"
#include "MasterRegistryUnit.h"
#include "NetConnectUnit.h"
#include "sshlink/ControlPath.h"
#include "sshlink/SshMux.h"
#include "sshlink/SshProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using tslbench::Median;
using tslbench::TimeMs;

// A login of the client on SRV1 that ended and left a sleep running in its
// session: what an administrator logs off or disconnects.
struct TLeftSession {
    std::string Session;
    pid_t Sleeper = -1;
};

// Vantor.so's functions, as the worker binds them.
struct TVantor {
    void* (*Init)(const char*) = nullptr;
    void (*SetValue)(void*, const char*, const char*) = nullptr;
    int (*Execute)(void*, const char*, const char**) = nullptr;
    void (*Free)(void*) = nullptr;
    std::string Account; // the account the master was opened as

    void (*Clear)(void*) = nullptr;

    // Action as one run of Count requests on one handle (MORE_FOLLOWS on all
    // but the last), Values(handle, i) setting the i-th one's own: how many
    // were answered as done.
    template <typename TValues>
    size_t Run(const char* Action, size_t Count, TValues Values,
               std::vector<double>* Each = nullptr) const
    {
        void* handle = Init("SRV1");
        size_t done = 0;
        for (size_t i = 0; i < Count; ++i) {
            Clear(handle);
            SetValue(handle, "REMOTE_ACCOUNT", Account.c_str());
            Values(handle, i);
            const bool more = i + 1 < Count;
            if (more)
                SetValue(handle, "MORE_FOLLOWS", "1");
            const char* output = nullptr;
            const double ms = TimeMs([&] { Execute(handle, Action, &output); });
            if (Each)
                Each->push_back(ms);
            const std::string answer = output ? output : "";
            done += more ? answer == "OK" : answer.find("ERROR:") == std::string::npos;
        }
        Free(handle);
        return done;
    }

    // KILL_PROCESS of each of Pids (with its session, where known) as one
    // run on one handle: how many were answered as done.
    size_t KillRun(const std::vector<std::pair<pid_t, std::string>>& Pids,
                   std::vector<double>* Each = nullptr) const
    {
        return Run(
            "KILL_PROCESS", Pids.size(),
            [&](void* Handle, size_t i) {
                SetValue(Handle, "PROCESS_ID", std::to_string(Pids[i].first).c_str());
                if (!Pids[i].second.empty())
                    SetValue(Handle, "SESSION_ID", Pids[i].second.c_str());
            },
            Each);
    }

    // Action (LOGOFF_SESSION, DISCONNECT_SESSION) of each of Sessions as one
    // run on one handle: how many were answered as done.
    size_t SessionRun(const char* Action, const std::vector<TLeftSession>& Sessions) const
    {
        return Run(Action, Sessions.size(), [&](void* Handle, size_t i) {
            SetValue(Handle, "SESSION_ID", Sessions[i].Session.c_str());
        });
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

// The audit session of Pid, empty once it has ended (gone, or a zombie that
// nobody reaped yet: comm may hold anything, so the state follows the last
// ')').
std::string LiveSessionOf(pid_t Pid)
{
    const std::string dir = "/proc/" + std::to_string(Pid);
    std::ifstream stat(dir + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z')
        return std::string();
    std::ifstream in(dir + "/sessionid");
    std::string session;
    in >> session;
    return session;
}

// Still in its own session: a pid taken again by another process is not.
bool Lives(const TLeftSession& Left) { return LiveSessionOf(Left.Sleeper) == Left.Session; }

// How many of Sessions' sleepers still live once all have ended or TimeoutMs
// passed.
size_t StillLiving(const std::vector<TLeftSession>& Sessions, int TimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        const size_t living =
            static_cast<size_t>(std::count_if(Sessions.begin(), Sessions.end(), Lives));
        if (living == 0 || std::chrono::steady_clock::now() > deadline)
            return living;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The sleepers of the sessions made: whatever is left of them gets KILL when
// they go, so that none outlives the benchmark. They are not this program's
// children (the server's sshd started them); their parent reaps them.
struct TLeftSessions {
    std::vector<TLeftSession> All;

    TLeftSessions() = default;
    TLeftSessions(const TLeftSessions&) = delete;
    TLeftSessions& operator=(const TLeftSessions&) = delete;
    ~TLeftSessions() { EndAll(); }

    // KILL to each still living: how many were.
    size_t EndAll()
    {
        size_t living = 0;
        for (const TLeftSession& left : All)
            if (Lives(left)) {
                ++living;
                ::kill(left.Sleeper, SIGKILL);
            }
        if (StillLiving(All, 5000) != 0)
            std::fprintf(stderr, "sleepers of the sessions made still run\n");
        All.clear();
        return living;
    }
};

// A login whose connection ends at once; its sleep keeps the session.
constexpr char kLogin[] = "ssh -T -o BatchMode=yes -o ControlPath=none SRV1 "
                          "'setsid sleep 600 </dev/null >/dev/null 2>&1 & "
                          "echo $(cat /proc/self/sessionid) $!' </dev/null";
// Logins at a time: well below the fleet sshd's MaxStartups.
constexpr size_t kLoginsAtOnce = 8;

// Count sessions of the client on SRV1, a few logins at a time, into Made
// as each is known: false when a login failed or told of a sleep that is not
// in the session it named.
bool MakeSessions(int Count, TLeftSessions& Made)
{
    bool bAll = true;
    for (int started = 0; started < Count;) {
        std::vector<FILE*> logins;
        for (; started < Count && logins.size() < kLoginsAtOnce; ++started)
            if (FILE* login = ::popen(kLogin, "r"))
                logins.push_back(login);
            else
                bAll = false;
        for (FILE* login : logins) {
            char line[128] = "";
            const bool bRead = std::fgets(line, sizeof(line), login) != nullptr;
            ::pclose(login);
            unsigned long long session = 0;
            int pid = 0;
            if (!bRead || std::sscanf(line, "%llu %d", &session, &pid) != 2 || pid <= 0) {
                bAll = false;
                continue;
            }
            const TLeftSession left{std::to_string(session), static_cast<pid_t>(pid)};
            if (!Lives(left)) {
                std::fprintf(stderr, "login told of sleep %d in session %llu: not there\n", pid,
                             session);
                bAll = false;
                continue;
            }
            Made.All.push_back(left);
        }
    }
    return bAll;
}

// sudo's runs of the root code for User in sudo's log: all, and those that
// ran the loop. The command is the step and its ids alone.
std::pair<size_t, size_t> SudoRuns(const tslssh::TFleet& Fleet, const std::string& User)
{
    std::istringstream in(Fleet.SudoLog());
    size_t runs = 0, loops = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t command = line.find(" ; USER=root ; COMMAND=");
        if (command == std::string::npos ||
            line.find(" : " + User + " : PWD=") == std::string::npos ||
            line.find(" -c 'echo tsl-run;", command) == std::string::npos)
            continue;
        ++runs;
        loops += (line.substr(command) + ' ').find("' tsl loop ") != std::string::npos;
    }
    return {runs, loops};
}

int gBatch = 2000;
int gSessions = 200;
constexpr int gBatchRounds = 3;

// The single kills and the batch of kills: the failures.
int MeasureKills(int Rounds, const TVantor& Vantor, const TVantor* AsRoot,
                 const std::string& Socket)
{
    // [with the listing, alone] x [direct, through sudo]
    std::vector<double> times[2][2];
    int failures = 0;
    for (int i = 0; i < Rounds; ++i) {
        for (int alone = 0; alone < 2; ++alone) {
            // Alternating which goes first, so neither always meets a warm cache.
            for (int k = 0; k < 2; ++k) {
                const int viaSudo = (i + k) % 2;
                const pid_t target = viaSudo ? ForeignSleeper() : OwnSleeper(Socket);
                if (target <= 0) {
                    ++failures;
                    continue;
                }
                std::string answer;
                times[alone][viaSudo].push_back(
                    TimeMs([&] { answer = Vantor.Kill(target, alone == 1); }));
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
    // alternating.
    std::vector<double> batchMs[2], eachMs[2];
    size_t batchDone[2] = {0, 0};
    for (int i = 0; i < gBatchRounds; ++i) {
        for (int root = 0; root < (AsRoot ? 2 : 1); ++root) {
            const auto pids = ForeignSleepers(gBatch);
            size_t done = 0;
            batchMs[root].push_back(
                TimeMs([&] { done = (root ? *AsRoot : Vantor).KillRun(pids, &eachMs[root]); }));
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

    const char* const names[2] = {"KILL with its listing", "KILL alone (more follow)"};
    for (int alone = 0; alone < 2; ++alone) {
        const double direct = Median(times[alone][0]), sudo = Median(times[alone][1]);
        std::printf("%-26s direct, median: %8.2f ms\n", names[alone], direct);
        std::printf("%-26s sudo -n, median: %7.2f ms   ratio %.2f\n", names[alone], sudo,
                    direct > 0 ? sudo / direct : 0);
    }
    const size_t batch = static_cast<size_t>(gBatch);
    for (int root = 0; root < 2; ++root) {
        std::vector<double> each = eachMs[root];
        if (each.size() >= 3 && batch >= 3)
            std::printf("last run, %-5s first KILL %.1f ms, second %.1f ms, last (with the "
                        "listing) %.1f ms\n",
                        root ? "root:" : "sudo:", each[each.size() - batch],
                        each[each.size() - batch + 1], each.back());
        std::sort(each.begin(), each.end());
        if (!each.empty())
            std::printf("one KILL of a run, %-7s median %.2f ms, 99th %.2f ms, most %.2f ms\n",
                        root ? "root:" : "sudo:", Median(each), each[each.size() * 99 / 100],
                        each.back());
    }
    const double sudoRun = Median(batchMs[0]), rootRun = Median(batchMs[1]);
    std::printf("run of %d KILLs, root, median:    %8.1f ms (%zu done in %d runs)\n", gBatch,
                rootRun, batchDone[1], AsRoot ? gBatchRounds : 0);
    std::printf("run of %d KILLs, sudo -n, median: %8.1f ms (%zu done in %d runs)   ratio %.2f\n",
                gBatch, sudoRun, batchDone[0], gBatchRounds, rootRun > 0 ? sudoRun / rootRun : 0);
    return failures;
}

// The median of a few bare commands over Account's master on SRV1: what
// every request that is not in a loop pays besides its own work (the
// account's shell start-up counts in it).
double BareCommandMs(const std::string& Account)
{
    const std::string socket =
        sshlink::ControlSocketPath(sshlink::ControlDirectory(), "SRV1", Account);
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        sshlink::TProcessResult result;
        times.push_back(
            TimeMs([&] { sshlink::RunOverMaster(socket, "true", std::string(), 10000, result); }));
    }
    return Median(times);
}

// Runs of LOGOFF_SESSION and of DISCONNECT_SESSION over gSessions fresh
// sessions each, through sudo and as root, alternating: the failures.
int MeasureSessions(const tslssh::TFleet& Fleet, const TVantor& Vantor, const TVantor* AsRoot)
{
    {
        // The sessions are the audit's: without it every login has none.
        TLeftSessions probe;
        if (!MakeSessions(1, probe) || probe.All.empty()) {
            std::fprintf(stderr, "no session could be made on SRV1\n");
            return 1;
        }
        if (probe.All.front().Session == "4294967295") {
            std::printf("the fleet's logins have no audit session: no session runs\n");
            return 0;
        }
    }
    if (AsRoot)
        std::printf("a bare command over the master, median: %.1f ms as root, %.1f ms as the "
                    "sudo account\n",
                    BareCommandMs(AsRoot->Account), BareCommandMs(Vantor.Account));
    struct TAction {
        const char* Name;
        const char* Short;
    };
    const TAction actions[] = {{"LOGOFF_SESSION", "LOGOFF"}, {"DISCONNECT_SESSION", "DISCONNECT"}};
    int failures = 0;
    const size_t count = static_cast<size_t>(gSessions);
    for (const TAction& action : actions) {
        // [sudo -n, root]
        std::vector<double> runMs[2], makeMs;
        size_t done[2] = {0, 0}, outlived[2] = {0, 0};
        std::string sudoRuns, loopRuns;
        for (int i = 0; i < gBatchRounds; ++i) {
            for (int k = 0; k < (AsRoot ? 2 : 1); ++k) {
                const int root = AsRoot ? (i + k) % 2 : 0;
                TLeftSessions sessions;
                bool bMade = false;
                makeMs.push_back(TimeMs([&] { bMade = MakeSessions(gSessions, sessions); }));
                if (!bMade) {
                    std::fprintf(stderr, "%zu of %d sessions made\n", sessions.All.size(),
                                 gSessions);
                    ++failures;
                    continue;
                }
                const auto before = SudoRuns(Fleet, Vantor.Account);
                size_t answered = 0;
                runMs[root].push_back(TimeMs([&] {
                    answered = (root ? *AsRoot : Vantor).SessionRun(action.Name, sessions.All);
                }));
                if (!root) {
                    const auto after = SudoRuns(Fleet, Vantor.Account);
                    const char* comma = sudoRuns.empty() ? "" : ", ";
                    sudoRuns += comma + std::to_string(after.first - before.first);
                    loopRuns += comma + std::to_string(after.second - before.second);
                }
                // TERM ends a sleep at once, HUP too; KILL follows TERM 2 s later.
                const size_t living = StillLiving(sessions.All, 5000);
                done[root] += answered;
                outlived[root] += living;
                if (answered != count || living != 0) {
                    std::fprintf(stderr, "%s run %s: %zu of %zu done, %zu sleepers still run\n",
                                 action.Short, root ? "as root" : "via sudo", answered, count,
                                 living);
                    ++failures;
                }
                sessions.EndAll();
            }
        }
        const double sudoRun = Median(runMs[0]), rootRun = Median(runMs[1]);
        for (int root = 1; root >= 0; --root) {
            const double run = root ? rootRun : sudoRun;
            std::printf("run of %d %ss, %-8s median: %8.1f ms, %6.2f ms a session (%zu done in "
                        "%zu runs, %zu outlived it)",
                        gSessions, action.Short, root ? "root," : "sudo -n,", run,
                        run / static_cast<double>(count), done[root], runMs[root].size(),
                        outlived[root]);
            if (!root)
                std::printf("   ratio %.2f", rootRun > 0 ? sudoRun / rootRun : 0);
            std::printf("\n");
        }
        if (!Fleet.SudoLog().empty())
            std::printf("sudo runs of each %s run via sudo -n: %s (of them the loop: %s)\n",
                        action.Short, sudoRuns.c_str(), loopRuns.c_str());
        std::printf("making %d sessions, median: %.1f ms\n", gSessions, Median(makeMs));
    }
    return failures;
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

    // Root's own master, where the fleet lets root in: the same runs without sudo.
    TShareConnection rootConnection(QStringLiteral("SRV1"), QStringLiteral("root"), QString(),
                                    masters);
    const bool bRoot = NetConnect(rootConnection) == 0;
    if (!bRoot)
        std::fprintf(stderr, "no master to SRV1 as root: the runs go through sudo alone\n");
    TVantor asRoot = vantor;
    asRoot.Account = "root";

    int failures = 0;
    if (gBatch > 0)
        failures += MeasureKills(Rounds, vantor, bRoot ? &asRoot : nullptr, socket);
    if (gSessions > 0)
        failures += MeasureSessions(Fleet, vantor, bRoot ? &asRoot : nullptr);

    if (bRoot)
        NetDisconnect(rootConnection);
    NetDisconnect(connection);
    masters->EndAll();
    ::dlclose(library);
    std::printf("rounds: %d, failures: %d\n", Rounds, failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Read by the fleet's start alone: this benchmark's fleet lets root in.
    ::setenv("TSLSSH_FLEET_ROOT", "1", 1);
    if (argc > 2)
        gBatch = std::max(0, std::atoi(argv[2]));
    if (argc > 3)
        gSessions = std::max(0, std::atoi(argv[3]));
    return tslbench::FleetBenchMain(argc, argv, 30, TSLSSH_FLEET_SCRIPT, TSLSSH_BENCH_STATE,
                                    Measure);
}

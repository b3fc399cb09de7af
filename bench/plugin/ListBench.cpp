// Times "LIST" through the built Vantor.so against `ps -e -o pid,sess,user,comm`
// and a minimal reader (per process: the directory, stat, sessionid and
// loginuid, read with openat), and the same LIST with DETAILS beside it, all
// on the same process table: this program starts about 2,000 extra sleeping
// processes and ends them itself. As root they are the members of login
// sessions of their own (an account's sleep with SSH_CONNECTION set, as a
// terminal server's logins are); otherwise plain children.
//
//   bench_plugin_list [extra-processes] [rounds] [sessions]
//
// With VANTOR_COMPARE naming another build of Vantor.so, its LIST runs in
// the same rounds, right after ours, and both medians are printed.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Loads one or two builds of the plug-in, fills the process table with sleeping children, then
// times the listing calls, ps and the minimal reader one after another in each round. The requests
// are opened once in TPlugin::Load and reused, so opening them is not in the figures. Both builds
// load before the first child starts, so a failed load can return at once with nothing to stop.
// The children stay alive across every round and are killed before the medians and their ratios
// are printed.
extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;
using TRequestInit = void* (*)(const char*);
using TRequestSetValue = void (*)(void*, const char*, const char*);
using TRequestExecute = int (*)(void*, const char*, const char**);
using TRequestFree = void (*)(void*);

// The result holds fewer than Count pids when fork fails part way; main prints the size of this
// list, not the number asked for.
std::vector<pid_t> StartSleepers(int Count)
{
    std::vector<pid_t> pids;
    pid_t parent = ::getpid();
    for (int i = 0; i < Count; ++i) {
        pid_t pid = ::fork();
        if (pid < 0)
            break;
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // A parent that died between fork and prctl would never trigger the death signal, and
            // the child would sleep on. A parent pid that no longer matches the saved one reveals
            // that case.
            if (::getppid() != parent)
                ::_exit(0);
            for (;;)
                ::pause();
        }
        pids.push_back(pid);
    }
    return pids;
}

// Sessions login sessions of Members processes each: a leader that takes a
// login uid (a fresh audit session) and starts its members as Uid, each a
// sleep with SSH_CONNECTION of a client of its own. Members die with their
// leader. Returns the leaders.
std::vector<pid_t> StartSessions(int Sessions, int Members, uid_t Uid)
{
    std::vector<pid_t> leaders;
    const pid_t parent = ::getpid();
    for (int s = 0; s < Sessions; ++s) {
        // No byte is ever written to this pipe. It serves as a barrier: the read end reports end
        // of file once the leader and all its members have closed their write ends.
        int ready[2];
        if (::pipe(ready) != 0)
            break;
        const pid_t leader = ::fork();
        if (leader < 0)
            break;
        if (leader == 0) {
            ::close(ready[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(0);
            const std::string uid = std::to_string(Uid);
            // Written before the members are forked, so that they inherit the login uid and its
            // audit session. A leader that fails here exits, which also closes its pipe end; the
            // loop goes on and still records its pid for reaping.
            const int fd = ::open("/proc/self/loginuid", O_WRONLY);
            if (fd < 0 || ::write(fd, uid.data(), uid.size()) < 0)
                ::_exit(1);
            ::close(fd);
            // Gives each session a different client while keeping the last octet within 1 to 250:
            // s = 249 yields 0 and 250 for the last two octets, s = 250 yields 1 and 1.
            std::string client = "SSH_CONNECTION=10.1." + std::to_string(s / 250) + "." +
                                 std::to_string(s % 250 + 1) + " 50022 10.0.0.1 22";
            char* const envp[] = {client.data(), const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
            char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>("3600"), nullptr};
            // Taken in the leader, because a member's parent check must compare with the leader
            // and not with the benchmark process.
            const pid_t self = ::getpid();
            for (int m = 0; m < Members; ++m)
                if (::fork() == 0) {
                    ::close(ready[1]);
                    // The group goes first: once setuid has given up root, setgid would be
                    // refused.
                    if (::setgid(65534) != 0 || ::setuid(Uid) != 0)
                        ::_exit(1);
                    ::prctl(PR_SET_PDEATHSIG, SIGKILL); // after the uid change, which clears it
                    if (::getppid() != self)
                        ::_exit(0);
                    ::execve("/bin/sleep", argv, envp);
                    ::_exit(1);
                }
            ::close(ready[1]);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte;
        // Blocks until the leader has forked all its members, so sessions are built one after
        // another.
        while (::read(ready[0], &byte, 1) > 0) {
        }
        ::close(ready[0]);
        leaders.push_back(leader);
    }
    ::usleep(500 * 1000); // the members' exec
    return leaders;
}

// All are signalled before the first wait, so they die side by side. With login sessions Pids
// holds only the leaders; their members are not children of this process and go through their own
// death signal.
void StopSleepers(const std::vector<pid_t>& Pids)
{
    for (pid_t pid : Pids)
        ::kill(pid, SIGKILL);
    for (pid_t pid : Pids)
        ::waitpid(pid, nullptr, 0);
}

size_t RunPs()
{
    int out[2];
    if (::pipe(out) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
    char* const argv[] = {const_cast<char*>("ps"), const_cast<char*>("-e"), const_cast<char*>("-o"),
                          const_cast<char*>("pid,sess,user,comm"), nullptr};
    pid_t child = 0;
    ::posix_spawnp(&child, "ps", &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    size_t bytes = 0;
    char buffer[65536];
    ssize_t n;
    // The output is drained before the child is waited for; a ps blocked on a full pipe would
    // never exit. End of file depends on the parent having closed its own write end above.
    while ((n = ::read(out[0], buffer, sizeof(buffer))) > 0)
        bytes += static_cast<size_t>(n);
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return bytes;
}

// Does a single read of at most Size - 1 bytes and adds no terminator. A file that can't be opened
// or read counts as 0 bytes.
size_t ReadFile(int DirFd, const char* Name, char* Buffer, size_t Size)
{
    int fd = ::openat(DirFd, Name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    ssize_t n = ::read(fd, Buffer, Size - 1);
    ::close(fd);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// The least any session listing has to read.
size_t RunMinimalReader()
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    size_t processes = 0;
    unsigned long checksum = 0;
    char buffer[1024];
    while (dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        int dir = ::openat(::dirfd(proc), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A process may end between readdir and openat; it is skipped.
        if (dir < 0)
            continue;
        size_t n = ReadFile(dir, "stat", buffer, sizeof(buffer));
        checksum += n;
        checksum += ReadFile(dir, "sessionid", buffer, sizeof(buffer));
        checksum += ReadFile(dir, "loginuid", buffer, sizeof(buffer));
        ::close(dir);
        processes += n > 0;
    }
    ::closedir(proc);
    // Ties the result to the bytes read. Any counted process has made checksum non-zero, so the
    // term adds 0; it adds 1 only when nothing at all was read.
    return processes + (checksum == 0);
}

template <class F>
double Millis(F&& Run)
{
    auto start = TClock::now();
    Run();
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// Sorts its own copy, so the caller's samples keep their order. 21 values give the one at index
// 10, 4 values the mean of indexes 1 and 2. Values must not be empty.
double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

} // namespace

// One loaded build of the plug-in with a request open on the local computer.
struct TPlugin {
    // Null means no build is loaded; Unload and the timing loop both test this.
    void* Library = nullptr;
    TRequestExecute Execute = nullptr;
    TRequestFree Free = nullptr;
    void* Request = nullptr;
    void* DetailsRequest = nullptr; // the same with DETAILS

    bool Load(const char* Path)
    {
        // RTLD_LOCAL keeps two builds that export the same names apart; each is called only
        // through pointers looked up from its own handle.
        Library = ::dlopen(Path, RTLD_NOW | RTLD_LOCAL);
        if (!Library) {
            std::fprintf(stderr, "cannot load %s: %s\n", Path, ::dlerror());
            return false;
        }
        auto init = reinterpret_cast<TRequestInit>(::dlsym(Library, "RequestInit"));
        Execute = reinterpret_cast<TRequestExecute>(::dlsym(Library, "RequestExecute"));
        Free = reinterpret_cast<TRequestFree>(::dlsym(Library, "RequestFree"));
        Request = init("LocalHost");
        DetailsRequest = init("LocalHost");
        reinterpret_cast<TRequestSetValue>(::dlsym(Library, "RequestSetValue"))(DetailsRequest,
                                                                                "DETAILS", "1");
        return true;
    }
    void Unload()
    {
        if (!Library)
            return;
        // Requests are freed before dlclose, since the code of Free lives in the library.
        Free(Request);
        Free(DetailsRequest);
        ::dlclose(Library);
    }
};

int main(int argc, char** argv)
{
    int extra = argc > 1 ? std::atoi(argv[1]) : 2000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 21;
    int sessions = argc > 3 ? std::atoi(argv[3]) : 100;
    // Login sessions need root and at least one member each. With 50 extra processes and 100
    // sessions the division below would give 0 members, so 0 selects plain children instead.
    if (::geteuid() != 0 || sessions <= 0 || extra < sessions)
        sessions = 0;

    TPlugin plugin, other;
    const char* otherPath = std::getenv("VANTOR_COMPARE");
    if (!plugin.Load(VANTOR_PATH) || (otherPath && !other.Load(otherPath)))
        return 2;

    // Integer division: 2050 extra in 100 sessions makes 20 members each, 2000 in all. The 100
    // leaders come on top and are not in the printed number.
    std::vector<pid_t> sleepers =
        sessions > 0 ? StartSessions(sessions, extra / sessions, 65534) : StartSleepers(extra);
    std::vector<double> ours, detailed, theirs, ps, minimal;
    // Overwritten in every round, so the printed counts come from the last one, while the times
    // are medians.
    size_t listed = 0, detailedLines = 0, psBytes = 0, read = 0;
    for (int round = -2; round < rounds; ++round) { // two warm-up rounds
        const char* output = nullptr;
        double a = Millis([&] { plugin.Execute(plugin.Request, "LIST", &output); });
        // Counted between the timed calls, so the scan is in no figure.
        listed = std::count(output, output + std::strlen(output), '\n') - 1;
        double e = Millis([&] { plugin.Execute(plugin.DetailsRequest, "LIST", &output); });
        detailedLines = std::count(output, output + std::strlen(output), '\n') - 1;
        double d =
            other.Library ? Millis([&] { other.Execute(other.Request, "LIST", &output); }) : 0;
        double b = Millis([&] { psBytes = RunPs(); });
        double c = Millis([&] { read = RunMinimalReader(); });
        // Rounds -2 and -1 run everything but leave no sample.
        if (round >= 0) {
            ours.push_back(a);
            detailed.push_back(e);
            theirs.push_back(d);
            ps.push_back(b);
            minimal.push_back(c);
        }
    }
    StopSleepers(sleepers);
    plugin.Unload();
    other.Unload();

    double mPlugin = Median(ours), mPs = Median(ps), mMinimal = Median(minimal);
    if (sessions > 0)
        std::printf("extra sleeping processes: %d in %d login sessions, rounds: %d\n",
                    extra / sessions * sessions, sessions, rounds);
    else
        std::printf("extra sleeping processes: %zu, rounds: %d\n", sleepers.size(), rounds);
    std::printf("processes: LIST %zu lines, minimal reader %zu, ps %zu bytes\n", listed, read,
                psBytes);
    std::printf("median LIST           %8.2f ms\n", mPlugin);
    std::printf("median LIST, DETAILS  %8.2f ms (%zu lines)\n", Median(detailed), detailedLines);
    std::printf("median ps             %8.2f ms\n", mPs);
    std::printf("median minimal reader %8.2f ms\n", mMinimal);
    // A ratio of two medians, not a median of per-round ratios: 5 ms against 10 ms prints 0.50.
    // Goals are only printed; missing one does not change the exit status.
    std::printf("LIST / ps             %8.2f  (goal <= 0.50)\n", mPlugin / mPs);
    std::printf("LIST / minimal reader %8.2f  (goal <= 2.00)\n", mPlugin / mMinimal);
    std::printf("DETAILS / LIST        %8.2f  (goal <= 1.30)\n", Median(detailed) / mPlugin);
    if (otherPath) {
        const double mOther = Median(theirs);
        std::printf("median LIST of %s %8.2f ms\n", otherPath, mOther);
        std::printf("LIST / that LIST      %8.2f\n", mPlugin / mOther);
    }
    return 0;
}

#include "ts/local/SessionReaper.h"

#include "ts/local/ProcWalk.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace ts {

namespace {

// Runs in the forked child of a possibly multi-threaded caller: system calls
// and the allocation-free /proc walker only.
[[noreturn]] void RunReaper(const char* ProcRoot, uint32_t SessionId, bool bXrdpTrees,
                            const std::vector<TReapedProcess>& Members, unsigned GraceMilliseconds)
{
    // Hold nothing of the caller's: an inherited pipe would keep its reader waiting.
    ::close_range(0, ~0u, 0);
    ::setsid();
    timespec grace{static_cast<time_t>(GraceMilliseconds / 1000),
                   static_cast<long>(GraceMilliseconds % 1000) * 1000000L};
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &grace, &grace) == EINTR) {
    }
    const uint32_t self = static_cast<uint32_t>(::getpid());
    proc::TProcWalker walker(ProcRoot);
    // The vector's storage was made before the fork: reading it allocates nothing.
    for (const TReapedProcess& member : Members) {
        if (member.ProcessId != self)
            proc::SignalIfStartedAt(walker.RootDescriptor(), member.ProcessId, member.StartTime,
                                    SIGKILL);
    }
    uint32_t pid = 0;
    int dirFd = -1;
    while (walker.Next(pid, dirFd)) {
        uint32_t session = 0;
        if (pid != self &&
            proc::ReadProcessSession(walker.RootDescriptor(), pid, dirFd, bXrdpTrees, session) &&
            session == SessionId)
            proc::SignalProcessDir(dirFd, pid, SIGKILL);
    }
    ::_exit(0);
}

} // namespace

bool StartSessionReaper(const char* ProcRoot, uint32_t SessionId, bool bXrdpTrees,
                        const std::vector<TReapedProcess>& Members, unsigned GraceMilliseconds,
                        int& Error)
{
    pid_t child = ::fork();
    if (child < 0) {
        Error = errno;
        return false;
    }
    if (child == 0) {
        // Fork again so init adopts the reaper and the caller has no child to wait for.
        pid_t reaper = ::fork();
        if (reaper == 0)
            RunReaper(ProcRoot, SessionId, bXrdpTrees, Members, GraceMilliseconds);
        ::_exit(reaper < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Error = EAGAIN;
        return false;
    }
    return true;
}

} // namespace ts

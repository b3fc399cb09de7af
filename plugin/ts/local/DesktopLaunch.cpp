/*
 * Runs a tool through two forks: StartTool forks a watcher, the watcher forks the tool, and a
 * single TReport comes back over a pipe for Await to turn into an errno-style code. The tool is
 * thus never the caller's own child, and the caller has only the short-lived watcher to reap.
 * Whatever the tool needs (input file, argument and environment arrays) is built before the first
 * fork. A TStartedTool owns the watcher's process id and the pipe's read end until Await has run,
 * which its destructor and its move assignment also see to.
 */
#include "ts/local/DesktopLaunch.h"

#include "ts/DesktopPlace.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace ts::desktop {

namespace {

// What the watcher reports: the tool still runs, it ended (with its wait
// status), or it took too long and was ended.
enum TState : int { kRunning = 0, kEnded = 1, kTooLong = 2 };
// Crosses the pipe as raw bytes. The watcher is a fork that never execs, so both ends agree on the
// layout.
struct TReport {
    int State = kRunning;
    int Status = 0;
};

// The tool's own exit codes for what failed before it ran.
constexpr int kDropFailed = 126;
constexpr int kExecFailed = 127;
// The watcher's report comes within the window and this much more.
constexpr int kReportSlackMs = 5000;
constexpr int kMaxGroups = 1024;

// Builds the null-terminated array that execve takes, with First, if given, as entry 0. The
// pointers borrow from the strings, so Texts and First must outlive the result unchanged.
std::vector<char*> Pointers(const std::vector<std::string>& Texts, const std::string* First)
{
    std::vector<char*> pointers;
    if (First)
        pointers.push_back(const_cast<char*>(First->c_str()));
    for (const std::string& text : Texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Runs in the forked child of a possibly multi-threaded caller: system
// calls only, everything prepared before the fork.
[[noreturn]] void RunTool(const TLaunch& Launch, int Input, char* const* Argv, char* const* Envp)
{
    // Stands in for a missing Input and swallows all output. The duplicates on 0 to 2 must be made
    // before everything from 3 up is closed, which includes Input and this descriptor.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(Input >= 0 ? Input : null, 0) < 0 || ::dup2(null, 1) < 0 ||
        ::dup2(null, 2) < 0)
        ::_exit(kExecFailed);
    ::close_range(3, ~0u, 0);
    // A blocked signal mask would also survive the exec, so the tool starts with none blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s)
        ::signal(s, SIG_DFL); // ignored ones would outlive the exec
    // Groups and group id go first, since changing them needs the rights that setresuid gives up.
    // The ids are then read back, and for a user other than root an attempt to return to 0 has to
    // fail, or the tool is not run.
    if (Launch.bDrop) {
        const gid_t gid = Launch.Gid;
        const uid_t uid = Launch.Uid;
        if (::setgroups(Launch.Groups.size(), Launch.Groups.data()) != 0 ||
            ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0 ||
            ::getuid() != uid || ::geteuid() != uid || ::getegid() != gid ||
            (uid != 0 && ::setresuid(0, 0, 0) == 0))
            ::_exit(kDropFailed);
    }
    // Comes after the change of ids, so the folder is entered with the user's own rights; one that
    // can't be entered is replaced by the root folder.
    if (::chdir(Launch.Directory.c_str()) != 0 && ::chdir("/") != 0)
        ::_exit(kExecFailed);
    ::execve(Launch.Path.c_str(), Argv, Envp);
    ::_exit(kExecFailed);
}

// Waits for the end of Child within Ms; true with its wait status.
bool AwaitEnd(pid_t Child, int Ms, int& Status)
{
    // A process descriptor becomes readable when the process ends, so poll can sleep until then or
    // until Ms is over.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, Child, 0));
    if (process >= 0) {
        pollfd ended{process, POLLIN, 0};
        while (::poll(&ended, 1, Ms) < 0 && errno == EINTR) {
        }
        ::close(process);
    } else {
        // Without process descriptors: look every few milliseconds.
        for (int waited = 0; waited < Ms; waited += 10) {
            if (::waitpid(Child, &Status, WNOHANG) == Child)
                return true;
            timespec step{0, 10 * 1000000L};
            ::nanosleep(&step, nullptr);
        }
    }
    // Collects the status after a successful poll. If the tool still runs, WNOHANG gives 0, which
    // is not Child, and the answer is false.
    return ::waitpid(Child, &Status, WNOHANG) == Child;
}

// The watcher, in its own session so that nothing of the caller's reaches
// the tool: starts it, reports once, and leaves it to init.
[[noreturn]] void RunWatcher(const TLaunch& Launch, int Input, int Report, char* const* Argv,
                             char* const* Envp)
{
    ::setsid();
    // The tool is a child of the watcher, so only the watcher can wait for it; once the watcher
    // exits, a tool still running is reparented.
    const pid_t tool = ::fork();
    if (tool == 0) {
        ::close(Report);
        RunTool(Launch, Input, Argv, Envp);
    }
    TReport report;
    if (tool < 0) {
        // Laid out like the wait status of a normal exit: 127 << 8 is 32512, from which
        // WEXITSTATUS takes 127 again, and ResultOf gives ENOENT.
        report = {kEnded, kExecFailed << 8};
    } else if (AwaitEnd(tool, Launch.WindowMs, report.Status)) {
        report.State = kEnded;
    } else if (Launch.bAwaitEnd) {
        ::kill(tool, SIGKILL);
        while (::waitpid(tool, nullptr, 0) < 0 && errno == EINTR) {
        }
        report.State = kTooLong;
    }
    ssize_t written = ::write(Report, &report, sizeof(report));
    ::_exit(written == sizeof(report) ? 0 : 1);
}

// The text on standard input, from memory: no pipe that a tool which does
// not read could leave full.
sshlink::TFileDescriptor InputFile(const std::string& Text, int& Error)
{
    // Close-on-exec holds for this descriptor only: the duplicate that RunTool puts on 0 lacks the
    // flag and stays open in the tool.
    sshlink::TFileDescriptor file(::memfd_create("tessaline-message", MFD_CLOEXEC));
    size_t written = 0;
    while (file.Valid() && written < Text.size()) {
        ssize_t n = ::write(file.Get(), Text.data() + written, Text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // The duplicate shares this file offset, so without the rewind the tool would start reading at
    // the end of the text.
    if (!file.Valid() || written < Text.size() || ::lseek(file.Get(), 0, SEEK_SET) != 0) {
        Error = errno != 0 ? errno : EIO;
        return sshlink::TFileDescriptor();
    }
    return file;
}

uint32_t ResultOf(const TReport& Report)
{
    if (Report.State == kRunning)
        return 0;
    if (Report.State == kTooLong)
        return ETIMEDOUT;
    // Ended by a signal, so there is no exit code to read.
    if (!WIFEXITED(Report.Status))
        return kMessageToolFailed;
    switch (WEXITSTATUS(Report.Status)) {
    case 0:
        return 0;
    case kDropFailed:
        return EPERM;
    case kExecFailed:
        return ENOENT;
    default:
        return kMessageToolFailed;
    }
}

} // namespace

// The source is left with Watcher -1, so its destructor finds nothing to wait for.
TStartedTool::TStartedTool(TStartedTool&& Other) noexcept
    : Watcher(std::exchange(Other.Watcher, -1)), iWindowMs(Other.iWindowMs),
      Report(std::move(Other.Report))
{
}

TStartedTool& TStartedTool::operator=(TStartedTool&& Other) noexcept
{
    if (this != &Other) {
        // The watcher held so far must be reaped before its id is overwritten, or it would stay a
        // zombie.
        Await();
        Watcher = std::exchange(Other.Watcher, -1);
        iWindowMs = Other.iWindowMs;
        Report = std::move(Other.Report);
    }
    return *this;
}

// May block: with a window of 1000 ms, the poll for an outstanding report lasts up to 6000 ms.
TStartedTool::~TStartedTool() { Await(); }

uint32_t TStartedTool::Await(int LimitMs)
{
    // Nothing was started, or an earlier call has already collected the result; a result is handed
    // out once.
    if (Watcher < 0)
        return ECHILD;
    TReport report;
    pollfd ready{Report.Get(), POLLIN, 0};
    int polled = 0;
    // With iWindowMs 1000, a negative LimitMs gives 6000 ms, 3000 stays 3000, and 9000 is cut to
    // 6000.
    const int waitMs =
        LimitMs < 0 ? iWindowMs + kReportSlackMs : std::min(LimitMs, iWindowMs + kReportSlackMs);
    while ((polled = ::poll(&ready, 1, waitMs)) < 0 && errno == EINTR) {
    }
    bool bReported = false;
    if (polled > 0) {
        ssize_t n = 0;
        while ((n = ::read(Report.Get(), &report, sizeof(report))) < 0 && errno == EINTR) {
        }
        // A watcher that died without writing makes the pipe readable too, but read then returns
        // 0, which doesn't count as a report.
        bReported = n == sizeof(report);
    }
    if (!bReported)
        ::kill(Watcher, SIGKILL); // stuck: it reports nothing now
    while (::waitpid(Watcher, nullptr, 0) < 0 && errno == EINTR) {
    }
    Watcher = -1;
    Report.Reset();
    return bReported ? ResultOf(report) : ETIMEDOUT;
}

bool LookUpAccount(uid_t Uid, TAccount& Account)
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // An unknown user id is no error to getpwuid_r: it returns 0 and leaves found null. The
    // entry's strings lie in buffer, so they are copied out below.
    if (::getpwuid_r(Uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    Account.Name = entry.pw_name;
    Account.Home = entry.pw_dir ? entry.pw_dir : "/";
    Account.Gid = entry.pw_gid;
    // Goes in as the room in Groups and comes out as the number of groups. An account with more
    // than 1024 makes the lookup fail instead of running with part of its groups.
    int count = kMaxGroups;
    Account.Groups.resize(kMaxGroups);
    if (::getgrouplist(entry.pw_name, entry.pw_gid, Account.Groups.data(), &count) < 0)
        return false;
    Account.Groups.resize(static_cast<size_t>(count));
    return true;
}

bool StartTool(const TLaunch& Launch, TStartedTool& Started, int& Error)
{
    Error = 0;
    sshlink::TFileDescriptor input;
    if (!Launch.Input.empty()) {
        input = InputFile(Launch.Input, Error);
        if (!input.Valid())
            return false;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        Error = errno;
        return false;
    }
    // Both ends close on every return of the caller. With writer gone from this process, the death
    // of the watcher can show as end of file in Await.
    sshlink::TFileDescriptor reader(pipeFds[0]), writer(pipeFds[1]);
    const std::vector<char*> argv = Pointers(Launch.Arguments, &Launch.Path);
    const std::vector<char*> envp = Pointers(Launch.Environment, nullptr);
    const pid_t watcher = ::fork();
    if (watcher < 0) {
        Error = errno;
        return false;
    }
    if (watcher == 0) {
        ::close(pipeFds[0]);
        RunWatcher(Launch, input.Get(), pipeFds[1], argv.data(), envp.data());
    }
    // Reaps what Started may still hold from an earlier start; a fresh object returns at once.
    Started.Await();
    Started.Watcher = watcher;
    Started.iWindowMs = Launch.WindowMs;
    Started.Report = std::move(reader);
    return true;
}

} // namespace ts::desktop

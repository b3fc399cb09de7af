/*
 * Walks the numbered directories of a procfs, works out which session a process belongs to and
 * sends signals, with buffers on the stack or inside the walker. TProcWalker::Next hands out an
 * open directory per process, and the readers open files relative to it, so several reads concern
 * one process even if its number is reused meanwhile. ReadProcessSession asks the process's own
 * audit id or cgroup first and climbs its parents, reached by number below RootFd, when that finds
 * nothing and the caller wants it.
 */
#include "ts/local/ProcWalk.h"

#include "ts/SessionIds.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ts::proc {

namespace {

// One record as getdents64 writes it: the name runs on past the struct to its NUL, so d_reclen,
// not sizeof, leads to the next record.
struct TLinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

bool ParsePidName(const char* Name, uint32_t& Pid)
{
    uint64_t value = 0;
    if (*Name == '\0')
        return false;
    for (const char* p = Name; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // Tested after each digit, so value is at most 2147483647 before the next multiplication
        // and cannot overflow 64 bits, however long the name.
        if (value > 0x7FFFFFFF)
            return false;
    }
    Pid = static_cast<uint32_t>(value);
    return Pid != 0;
}

} // namespace

// Size must be at least 1, since the closing NUL is written even when nothing was read. The view
// points into Buffer and lasts until that is reused. An empty file gives an empty view with Ok
// true.
std::string_view ReadSmallFile(int DirFd, const char* Name, char* Buffer, size_t Size, bool& Ok)
{
    Ok = false;
    int fd = ::openat(DirFd, Name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    size_t filled = 0;
    while (filled + 1 < Size) {
        ssize_t n = ::read(fd, Buffer + filled, Size - 1 - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return {};
        }
        if (n == 0)
            break;
        filled += static_cast<size_t>(n);
        // procfs hands a record over whole: a short read saves the EOF round trip.
        if (static_cast<size_t>(n) < Size - 1 - (filled - static_cast<size_t>(n)))
            break;
    }
    ::close(fd);
    Buffer[filled] = '\0';
    Ok = true;
    return std::string_view(Buffer, filled);
}

bool ReadRealUid(int DirFd, uint32_t& Uid)
{
    char buffer[4096];
    bool ok = false;
    std::string_view text = ReadSmallFile(DirFd, "status", buffer, sizeof(buffer), ok);
    return ok && ParseStatusRealUid(text, Uid);
}

bool ReadOwnSession(int DirFd, TOwnSession& Session)
{
    char buffer[4096];
    bool ok = false;
    std::string_view text = ReadSmallFile(DirFd, "sessionid", buffer, 32, ok);
    bool needCgroup = true;
    // Kernels without audit have no sessionid file: the cgroup decides.
    TOwnSession found;
    // needCgroup goes in as true; if it is still true afterwards, or the file could not be read,
    // the audit text settled nothing and the cgroup is asked.
    found.SessionId = ok ? SessionFromAudit(text, needCgroup) : 0;
    found.bFound = !needCgroup;
    if (needCgroup) {
        text = ReadSmallFile(DirFd, "cgroup", buffer, sizeof(buffer), ok);
        if (!ok)
            return false;
        TCgroupScope scope;
        if (ParseCgroupScope(text, scope)) {
            // A user may make cgroups of that name below their own service
            // manager, never below the slice: the path and the uid decide.
            if (!ReadRealUid(DirFd, found.Uid))
                return false;
            // A process with real uid 0 inside a scope of uid 1000 is not found and gets session
            // 0, yet Uid still reports the 0 that was read.
            found.bFound = found.Uid == scope.Uid;
            found.SessionId = found.bFound ? scope.SessionId : 0;
        }
    }
    Session = found;
    return true;
}

namespace {

// The directory of process Pid below RootFd, opened without allocating.
int OpenProcess(int RootFd, uint32_t Pid)
{
    char name[12];
    size_t length = 0;
    char digits[12];
    // Digits come out last first: 1234 is stored as 4321 and the copy below turns it round. A
    // 32-bit number has at most ten digits, so twelve bytes also hold the NUL.
    do {
        digits[length++] = static_cast<char>('0' + Pid % 10);
        Pid /= 10;
    } while (Pid != 0);
    for (size_t i = 0; i < length; ++i)
        name[i] = digits[length - 1 - i];
    name[length] = '\0';
    return ::openat(RootFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool ReadStartTimeIn(int DirFd, uint64_t& StartTime)
{
    char buffer[1024];
    bool ok = false;
    std::string_view text = ReadSmallFile(DirFd, "stat", buffer, sizeof(buffer), ok);
    return ok && ParseStartTime(text, StartTime);
}

} // namespace

bool ReadStartTime(int RootFd, uint32_t Pid, uint64_t& StartTime)
{
    const int dir = OpenProcess(RootFd, Pid);
    if (dir < 0)
        return false;
    const bool read = ReadStartTimeIn(dir, StartTime);
    ::close(dir);
    return read;
}

bool SignalIfStartedAt(int RootFd, uint32_t Pid, uint64_t StartTime, int Signal)
{
    const int dir = OpenProcess(RootFd, Pid);
    if (dir < 0)
        return false;
    uint64_t started = 0;
    // The start time is read and the signal sent through one descriptor, so a new process that
    // takes over the number in between is not hit, unless SignalProcessDir has to fall back to the
    // number.
    const bool sent =
        ReadStartTimeIn(dir, started) && started == StartTime && SignalProcessDir(dir, Pid, Signal);
    ::close(dir);
    return sent;
}

bool ReadStatOf(int RootFd, uint32_t Pid, char* Buffer, size_t Size, TStatFields& Fields)
{
    const int dir = OpenProcess(RootFd, Pid);
    if (dir < 0)
        return false;
    bool ok = false;
    std::string_view text = ReadSmallFile(dir, "stat", Buffer, Size, ok);
    bool parsed = ok && ParseStat(text, Fields);
    if (parsed && Fields.Comm == kSesmanName) {
        // Only root's process of that name counts: anybody may name one so.
        uint32_t uid = kUnsetAuditId;
        // An unreadable uid counts as not root. Clearing just the name leaves Ppid usable, so
        // ReadXrdpTreeSession can climb on past such a process.
        if (!ReadRealUid(dir, uid) || uid != 0)
            Fields.Comm = {};
    }
    ::close(dir);
    return parsed;
}

uint32_t ReadXrdpTreeSession(int RootFd, uint32_t Pid, uint32_t Ppid)
{
    char parentBuffer[1024], aboveBuffer[1024];
    uint32_t child = Pid;
    uint32_t parent = Ppid;
    // Example: 300 has parent 200, whose parent 100 is root's kSesmanName process under process 1.
    // The first round moves child to 200 and parent to 100; the second finds the daemon and
    // returns XrdpTreeSession(200). The depth limit ends the climb even if numbers reused during
    // it form a circle.
    for (int depth = 0; depth < kMaxTreeDepth && parent != 0; ++depth) {
        TStatFields parentStat;
        if (!ReadStatOf(RootFd, parent, parentBuffer, sizeof(parentBuffer), parentStat))
            return 0;
        if (parentStat.Comm == kSesmanName) {
            TStatFields above;
            // A matching process below another matching one is not the daemon, so the climb goes
            // on and that lower process becomes the child. The second buffer keeps the text of
            // parentStat intact.
            const bool aboveIsSesman =
                parentStat.Ppid != 0 &&
                ReadStatOf(RootFd, parentStat.Ppid, aboveBuffer, sizeof(aboveBuffer), above) &&
                above.Comm == kSesmanName;
            if (!aboveIsSesman)
                return XrdpTreeSession(child);
        }
        child = parent;
        parent = parentStat.Ppid;
    }
    return 0;
}

bool ReadProcessSession(int RootFd, uint32_t Pid, int DirFd, bool bXrdpTrees, uint32_t& SessionId)
{
    TOwnSession own;
    if (!ReadOwnSession(DirFd, own))
        return false;
    if (own.bFound || !bXrdpTrees) {
        SessionId = own.SessionId;
        return true;
    }
    char buffer[1024];
    bool ok = false;
    std::string_view text = ReadSmallFile(DirFd, "stat", buffer, sizeof(buffer), ok);
    TStatFields stat;
    if (!ok || !ParseStat(text, stat))
        return false;
    // A parent that ends during the climb gives session 0 and still true; false is kept for
    // failures to read the process's own files.
    SessionId = ReadXrdpTreeSession(RootFd, Pid, stat.Ppid);
    return true;
}

TProcWalker::TProcWalker(const char* Root)
{
    RootFd = ::open(Root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (RootFd < 0)
        iError = errno;
}

TProcWalker::~TProcWalker()
{
    if (CurrentFd >= 0)
        ::close(CurrentFd);
    if (RootFd >= 0)
        ::close(RootFd);
}

// False both at the end of the directory and on failure; iError is set only in the second case.
bool TProcWalker::Refill()
{
    long n = ::syscall(SYS_getdents64, RootFd, Buffer, sizeof(Buffer));
    if (n < 0) {
        iError = errno;
        return false;
    }
    Filled = n;
    Offset = 0;
    return n > 0;
}

// The walker owns the descriptor it hands out and closes it on the next call or in its destructor,
// so callers must not close it themselves.
bool TProcWalker::Next(uint32_t& ProcessId, int& DirFd)
{
    if (CurrentFd >= 0) {
        ::close(CurrentFd);
        CurrentFd = -1;
    }
    if (RootFd < 0)
        return false;
    for (;;) {
        if (Offset >= Filled && !Refill())
            return false;
        const auto* entry = reinterpret_cast<const TLinuxDirent64*>(Buffer + Offset);
        // Advanced before the name is tested, so that each continue below moves on to the next
        // record.
        Offset += entry->d_reclen;
        uint32_t pid = 0;
        if (!ParsePidName(entry->d_name, pid))
            continue;
        int fd = ::openat(RootFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue; // ended while we read: skipped
        CurrentFd = fd;
        ProcessId = pid;
        DirFd = fd;
        return true;
    }
}

bool SignalProcessDir(int DirFd, uint32_t ProcessId, int Signal)
{
    // Linux takes a /proc process directory in place of a pidfd here, which binds the signal to
    // that process and not to its number.
    if (::syscall(SYS_pidfd_send_signal, DirFd, Signal, nullptr, 0) == 0)
        return true;
    if (errno == ENOSYS) // before Linux 5.1: the number is all there is
        return ::kill(static_cast<pid_t>(ProcessId), Signal) == 0;
    if (errno == EBADF)
        errno = ESRCH; // not a process directory: nothing of it to signal
    return false;
}

} // namespace ts::proc

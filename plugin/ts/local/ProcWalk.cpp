#include "ts/local/ProcWalk.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ts::proc {

namespace {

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
        if (value > 0x7FFFFFFF)
            return false;
    }
    Pid = static_cast<uint32_t>(value);
    return Pid != 0;
}

} // namespace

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

bool ReadProcessSession(int DirFd, uint32_t& SessionId)
{
    char buffer[4096];
    bool ok = false;
    std::string_view text = ReadSmallFile(DirFd, "sessionid", buffer, 32, ok);
    bool needCgroup = true;
    // Kernels without audit have no sessionid file: the cgroup decides.
    SessionId = ok ? SessionFromAudit(text, needCgroup) : 0;
    if (!needCgroup)
        return true;
    text = ReadSmallFile(DirFd, "cgroup", buffer, sizeof(buffer), ok);
    if (!ok)
        return false;
    SessionId = ParseCgroupSession(text);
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
    if (::syscall(SYS_pidfd_send_signal, DirFd, Signal, nullptr, 0) == 0)
        return true;
    if (errno == ENOSYS) // before Linux 5.1: the number is all there is
        return ::kill(static_cast<pid_t>(ProcessId), Signal) == 0;
    if (errno == EBADF)
        errno = ESRCH; // not a process directory: nothing of it to signal
    return false;
}

} // namespace ts::proc

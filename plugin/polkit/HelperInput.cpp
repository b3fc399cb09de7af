/*
 * Turns the helper's two raw inputs into checked values. ReadCaller accepts a uid only in its
 * plain decimal spelling and looks up its account name; ReadRequestText collects bytes until end
 * of file, against one deadline. Both report failure through their return value.
 */
#include "HelperInput.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

namespace helper {

bool ReadCaller(const char* PkexecUid, TCaller& Caller)
{
    // "0" alone passes, but "01000" does not, so each uid has one spelling.
    if (!PkexecUid || *PkexecUid == '\0' || (PkexecUid[0] == '0' && PkexecUid[1] != '\0'))
        return false;
    uint64_t value = 0;
    for (const char* p = PkexecUid; *p; ++p) {
        // At most ten digits get through, so value cannot overflow its 64 bits.
        if (*p < '0' || *p > '9' || p - PkexecUid >= 10)
            return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    // (uid_t) -1 means "no user" to the system calls.
    if (value >= 0xFFFFFFFFull)
        return false;
    const passwd* account = ::getpwuid(static_cast<uid_t>(value));
    if (!account || !account->pw_name)
        return false;
    Caller.Uid = static_cast<uid_t>(value);
    Caller.Name = account->pw_name;
    return true;
}

int ReadRequestText(int Fd, char* Buffer, size_t Size, int TimeoutMs, size_t& Length)
{
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole loop, so a writer sending single bytes cannot extend it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    Length = 0;
    while (Length < Size) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        pollfd wait{Fd, POLLIN, 0};
        int ready = ::poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return errno;
        if (ready == 0)
            return ETIMEDOUT;
        ssize_t n = ::read(Fd, Buffer + Length, Size - Length);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return errno;
        // End of file is the only success, even with Length still 0. No terminator is added.
        if (n == 0)
            return 0;
        Length += static_cast<size_t>(n);
    }
    // The buffer is one byte longer than any request: filling it is too much.
    return EMSGSIZE;
}

} // namespace helper

/*
 * Gathers a process's output and error text from descriptors under one joint cap. Each call takes
 * at most one chunk and tells whether more may come, the end was reached or the cap was passed; at
 * the end the descriptor is closed.
 */
#include "sshlink/NonBlockingIo.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sshlink {

void SetNonBlocking(int Fd)
{
    int flags = ::fcntl(Fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(Fd, F_SETFL, flags | O_NONBLOCK);
}

TRead ReadSome(int Fd, std::string& Into, size_t Limit)
{
    char buffer[65536];
    for (;;) {
        // One byte beyond the room left tells a full answer from a long one.
        const size_t room = Limit > Into.size() ? Limit - Into.size() : 0;
        // With room for 10 bytes it asks for 11: if 11 come, 10 are kept and the answer is
        // TooLong. With no room left it still asks for one, so an exact fit can reach its end.
        ssize_t n = ::read(Fd, buffer, std::min(sizeof(buffer), room + 1));
        if (n > 0) {
            const size_t got = static_cast<size_t>(n);
            Into.append(buffer, std::min(got, room));
            return got > room ? TRead::TooLong : TRead::More;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return TRead::More;
        // Errors other than these two count as the end, just like a read of zero.
        return TRead::Done;
    }
}

namespace {

// Closes Fd at its end; false past the cap.
bool Settle(TFileDescriptor& Fd, TRead Read)
{
    if (Read == TRead::Done)
        Fd.Reset();
    return Read != TRead::TooLong;
}

} // namespace

bool TAnswerGather::ReadOut(TFileDescriptor& Fd)
{
    const size_t limit = kMaxAnswerBytes - Err.size();
    if (!Sink)
        return Settle(Fd, ReadSome(Fd.Get(), Out, limit));
    char buffer[65536];
    for (;;) {
        const size_t room = limit > iSunk ? limit - iSunk : 0;
        ssize_t n = ::read(Fd.Get(), buffer, std::min(sizeof(buffer), room + 1));
        if (n > 0) {
            const size_t got = std::min(static_cast<size_t>(n), room);
            // Bytes given to Sink are not kept here, so this count stands in for the size of Out.
            iSunk += got;
            Sink->Take(std::string_view(buffer, got));
            return Settle(Fd, static_cast<size_t>(n) > room ? TRead::TooLong : TRead::More);
        }
        if (n < 0 && errno == EINTR)
            continue;
        return Settle(Fd, n < 0 && errno == EAGAIN ? TRead::More : TRead::Done);
    }
}

bool TAnswerGather::ReadErr(TFileDescriptor& Fd)
{
    return Settle(Fd, ReadSome(Fd.Get(), Err, kMaxAnswerBytes - OutBytes()));
}

} // namespace sshlink

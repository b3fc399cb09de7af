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
        return TRead::Done;
    }
}

bool GatherAnswer(TFileDescriptor& Fd, std::string& Into, const std::string& Other)
{
    switch (ReadSome(Fd.Get(), Into, kMaxAnswerBytes - Other.size())) {
    case TRead::More:
        break;
    case TRead::Done:
        Fd.Reset();
        break;
    case TRead::TooLong:
        return false;
    }
    return true;
}

} // namespace sshlink

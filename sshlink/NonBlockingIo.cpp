#include "sshlink/NonBlockingIo.h"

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

bool ReadSome(int Fd, std::string& Into)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(Fd, buffer, sizeof(buffer));
        if (n > 0) {
            Into.append(buffer, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        return false;
    }
}

} // namespace sshlink

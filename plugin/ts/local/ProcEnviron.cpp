/*
 * Reads a process's environment block into a buffer of fixed size, in the kernel's form of entries
 * separated by NUL. The string overload lends its own buffer to the other one and then trims it.
 */
#include "ts/local/ProcEnviron.h"

#include "sshlink/FileDescriptor.h"
#include "ts/DesktopPlace.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ts::proc {

bool ReadEnvironment(int AtFd, const char* Path, char* Buffer, std::string_view& Environment,
                     int& Error)
{
    sshlink::TFileDescriptor file(::openat(AtFd, Path, O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
        Error = errno;
        return false;
    }
    constexpr size_t kSize = desktop::kMaxEnvironmentBytes;
    size_t length = 0;
    // A read may return less than asked, so only 0 or a full buffer ends the loop.
    while (length < kSize) {
        ssize_t n = ::read(file.Get(), Buffer + length, kSize - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Error = errno;
            return false;
        }
        if (n == 0)
            break;
        length += static_cast<size_t>(n);
    }
    Environment = std::string_view(Buffer, length);
    // A full buffer may end inside an entry, so the text is cut at its last NUL; without one,
    // nothing is kept.
    if (length == kSize) {
        const size_t last = Environment.rfind('\0');
        Environment = Environment.substr(0, last == std::string_view::npos ? 0 : last);
    }
    return true;
}

bool ReadEnvironment(int DirFd, std::string& Environment, int& Error)
{
    std::string buffer(desktop::kMaxEnvironmentBytes, '\0');
    std::string_view read;
    if (!ReadEnvironment(DirFd, "environ", buffer.data(), read, Error))
        return false;
    buffer.resize(read.size());
    Environment = std::move(buffer);
    return true;
}

} // namespace ts::proc

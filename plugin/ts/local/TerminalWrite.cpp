/*
 * Turns a terminal's device number into a path under /dev and writes text to that device. The path
 * is built from the number alone, so the writer opens it and then compares the opened file's own
 * device number before it sends a byte. Failures come back as errno values.
 */
#include "ts/local/TerminalWrite.h"

#include "sshlink/FileDescriptor.h"
#include "ts/local/ProcText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ts {

std::string TerminalPath(uint32_t TtyNr)
{
    // For example, major 137 with minor 5 is (137 - 136) * 256 + 5, so /dev/pts/261.
    proc::TTtyDevice device = proc::DecodeTtyNr(TtyNr);
    // Unix98 pseudo-terminals take majors 136 to 143.
    if (device.Major >= 136 && device.Major <= 143)
        return "/dev/pts/" + std::to_string((device.Major - 136) * 256 + device.Minor);
    // Minor 0 is left out, so it ends in the empty path.
    if (device.Major == 4 && device.Minor >= 1 && device.Minor < 64)
        return "/dev/tty" + std::to_string(device.Minor);
    if (device.Major == 4 && device.Minor >= 64)
        return "/dev/ttyS" + std::to_string(device.Minor - 64);
    return {};
}

bool WriteToTerminal(uint32_t TtyNr, std::string_view Text, int& Error)
{
    std::string path = TerminalPath(TtyNr);
    if (path.empty()) {
        Error = ENXIO;
        return false;
    }
    // Non-blocking: a stopped or full terminal must not hold up the caller.
    sshlink::TFileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) {
        Error = errno;
        return false;
    }
    proc::TTtyDevice device = proc::DecodeTtyNr(TtyNr);
    // Checked on the descriptor, not the path, so the file tested is the file written to.
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISCHR(st.st_mode) ||
        st.st_rdev != makedev(device.Major, device.Minor)) {
        Error = ENXIO;
        return false;
    }
    size_t written = 0;
    while (written < Text.size()) {
        ssize_t n = ::write(fd.Get(), Text.data() + written, Text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (written > 0)
                break; // what arrived stays; the rest would block
            Error = errno;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // Also reached after a partial write and for empty Text.
    return true;
}

} // namespace ts

/*
 * Tells whether a process is the ssh master for a given socket, computer and user. IsMasterFor
 * reads the arguments from /proc, and IsMasterArgvFor compares them with the layout that
 * MasterArgv builds. A command line that cannot be read counts as no match.
 */
#include "sshlink/MasterAccount.h"

#include "sshlink/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sshlink {

namespace {

// A master's command line is a few hundred bytes; more is not one of ours.
constexpr size_t kMaxCommandLineBytes = 65536;

bool ReadCommandLine(pid_t Pid, std::vector<std::string>& Argv)
{
    TFileDescriptor file(
        ::open(("/proc/" + std::to_string(Pid) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid())
        return false;
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(file.Get(), buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        // Checked after each chunk, so a huge command line stops the reading early.
        if (text.size() > kMaxCommandLineBytes)
            return false;
    }
    // Each argument ends in a NUL.
    if (text.empty() || text.back() != '\0')
        return false;
    // Empty arguments are kept, since positions counted from the end matter later.
    size_t start = 0;
    for (size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
        Argv.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return true;
}

} // namespace

bool IsMasterArgvFor(const std::vector<std::string>& Argv, std::string_view ControlPath,
                     std::string_view Computer, std::string_view User)
{
    // ... [-l USER] -- COMPUTER ends every master's command line.
    const size_t n = Argv.size();
    if (n < 4 || Argv[n - 2] != "--" || Argv[n - 1] != Computer)
        return false;
    const bool bNamesUser = Argv[n - 4] == "-l";
    // The account must agree both ways: a different user after -l is refused, and so is a missing
    // -l when User is set.
    if (bNamesUser ? Argv[n - 3] != User : !User.empty())
        return false;
    const auto options = Argv.begin() + static_cast<std::ptrdiff_t>(n - (bNamesUser ? 4 : 2));
    // Compared as exact text with the option AddCommonOptions writes, so another spelling of the
    // same path does not match.
    const std::string controlPath = "ControlPath=" + std::string(ControlPath);
    bool bMaster = false, bSocket = false;
    for (auto it = Argv.begin() + 1; it != options; ++it) {
        bMaster = bMaster || *it == "-M";
        bSocket = bSocket || (*it == "-o" && it + 1 != options && *(it + 1) == controlPath);
    }
    return bMaster && bSocket;
}

bool IsMasterFor(pid_t Pid, std::string_view ControlPath, std::string_view Computer,
                 std::string_view User)
{
    std::vector<std::string> argv;
    // The pid is tested first, so zero or a negative one never reaches /proc.
    return Pid > 0 && ReadCommandLine(Pid, argv) &&
           IsMasterArgvFor(argv, ControlPath, Computer, User);
}

} // namespace sshlink

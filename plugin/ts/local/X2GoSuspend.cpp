/*
 * Suspends an X2Go session, given the process id of its agent. The agent's /proc directory
 * supplies the user and the command line, the command line supplies the session name, and the
 * configured directories supply the tool. Only when these are found, and the caller is root or
 * that same user, is the tool started and awaited. Each step that fails returns its own code, and
 * nothing has been started by then.
 */
#include "ts/local/X2GoSuspend.h"

#include "sshlink/FileDescriptor.h"
#include "ts/local/DesktopLaunch.h"
#include "ts/local/ProcText.h"
#include "ts/local/ProcWalk.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ts::desktop {

namespace {

constexpr size_t kMaxCommandLine = 65536;
constexpr size_t kMaxSessionName = 255;

bool IsPlainName(std::string_view Name)
{
    if (Name.empty() || Name.size() > kMaxSessionName)
        return false;
    for (char c : Name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-' || c == '@'))
            return false;
    return true;
}

// The first directory with an executable regular file wins; Path is left alone when none has one.
bool FindTool(const TDesktopConfig& Config, std::string& Path)
{
    for (const std::string& directory : Config.ToolDirectories) {
        std::string path = directory + "/" + kX2GoSuspendTool;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(path.c_str(), X_OK) == 0) {
            Path = std::move(path);
            return true;
        }
    }
    return false;
}

} // namespace

std::string X2GoSessionName(std::string_view CommandLine)
{
    static constexpr std::string_view kPrefix = "X2GO-";
    bool nameFollows = false;
    size_t pos = 0;
    while (pos < CommandLine.size()) {
        size_t end = CommandLine.find('\0', pos);
        if (end == std::string_view::npos)
            end = CommandLine.size();
        const std::string_view argument = CommandLine.substr(pos, end - pos);
        pos = end + 1;
        if (nameFollows) {
            // The first "-name" decides: a value without the prefix, or with other characters
            // after it, ends the search. The arguments "x2goagent", "-name", "X2GO-ann-50" give
            // "ann-50".
            if (argument.substr(0, kPrefix.size()) == kPrefix &&
                IsPlainName(argument.substr(kPrefix.size())))
                return std::string(argument.substr(kPrefix.size()));
            return {};
        }
        nameFollows = argument == "-name";
    }
    return {};
}

uint32_t SuspendX2GoSession(const std::string& ProcRoot, uint32_t AgentPid,
                            const TDesktopConfig& Config)
{
    // The user id and the command line are both read through this one directory descriptor, so
    // they belong to the same process even if its number is reused in between.
    sshlink::TFileDescriptor dir(::open((ProcRoot + "/" + std::to_string(AgentPid)).c_str(),
                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    uint32_t uid = 0;
    if (!dir.Valid() || !proc::ReadRealUid(dir.Get(), uid))
        return ESRCH;
    std::string commandLine(kMaxCommandLine, '\0');
    sshlink::TFileDescriptor file(::openat(dir.Get(), "cmdline", O_RDONLY | O_CLOEXEC));
    ssize_t n = file.Valid() ? ::read(file.Get(), commandLine.data(), commandLine.size()) : -1;
    // An empty read counts as failure too: a zombie or a kernel thread has an empty command line.
    if (n <= 0)
        return ESRCH;
    commandLine.resize(static_cast<size_t>(n));
    const std::string name = X2GoSessionName(commandLine);
    if (name.empty())
        return ESRCH;
    TLaunch launch;
    if (!FindTool(Config, launch.Path))
        return kNoMessageTool;
    TAccount account;
    if (!LookUpAccount(uid, account))
        return ENOENT;
    // Root becomes the user; anybody else can only run it as themselves.
    const uid_t self = ::geteuid();
    if (self != 0 && self != uid)
        return EPERM;
    // Only root has another identity to give up; otherwise the check above has shown that the user
    // is already the right one.
    launch.bDrop = self == 0;
    launch.Uid = uid;
    launch.Gid = account.Gid;
    launch.Groups = account.Groups;
    launch.Directory = account.Home;
    launch.Arguments = {name};
    launch.Environment = {"HOME=" + account.Home, "USER=" + account.Name, "LOGNAME=" + account.Name,
                          "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
    launch.bAwaitEnd = true;
    launch.WindowMs = Config.SuspendTimeoutMs;
    TStartedTool started;
    int error = 0;
    if (!StartTool(launch, started, error))
        return static_cast<uint32_t>(error);
    return started.Await();
}

} // namespace ts::desktop

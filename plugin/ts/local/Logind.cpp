/*
 * Answers questions about login sessions from logind's files below RuntimeRoot, and ends a session
 * by running loginctl. The constructor decides once whether systemd runs; without it the queries
 * report nothing. Session contents are not kept: each query opens the file anew, so two calls in a
 * row may see different states. LogindSessionName maps an id to its file name, and an empty name
 * stops a call before any file or command is touched.
 */
#include "ts/local/Logind.h"

#include "sshlink/FileDescriptor.h"
#include "ts/SessionIds.h"
#include "ts/local/ProcText.h"
#include "ts/local/ProcWalk.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ts {

namespace {

// Tried in this order. The paths are absolute, so PATH has no say in which program runs.
const char* const kLoginctlPaths[] = {"/usr/bin/loginctl", "/bin/loginctl"};

} // namespace

TLogind::TLogind(std::string RuntimeRoot) : RuntimeRoot(std::move(RuntimeRoot))
{
    // systemd is the init system exactly when this folder exists (sd_booted).
    struct stat st {};
    // The parameter hides the member of the same name and has been moved from, so the path must
    // come from this->RuntimeRoot.
    bRuns = ::stat((this->RuntimeRoot + "/system").c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            ::stat((this->RuntimeRoot + "/sessions").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string TLogind::SessionFile(uint32_t SessionId) const
{
    const std::string name = LogindSessionName(SessionId);
    return name.empty() ? std::string() : RuntimeRoot + "/sessions/" + name;
}

// The ids come in directory order, unsorted; the local server's Snapshot sorts them and drops
// duplicates. A folder that cannot be opened looks the same as one without sessions.
std::vector<uint32_t> TLogind::Sessions() const
{
    std::vector<uint32_t> sessions;
    if (!bRuns)
        return sessions;
    DIR* dir = ::opendir((RuntimeRoot + "/sessions").c_str());
    if (!dir)
        return sessions;
    while (dirent* entry = ::readdir(dir)) {
        if (std::optional<uint32_t> id = LogindSessionId(entry->d_name))
            sessions.push_back(*id);
    }
    ::closedir(dir);
    return sessions;
}

// On false UserName is left alone, and the local server falls back to the account the session's
// processes run as.
bool TLogind::SessionUser(uint32_t SessionId, std::string& UserName) const
{
    if (!bRuns)
        return false;
    sshlink::TFileDescriptor dir(
        ::open((RuntimeRoot + "/sessions").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid())
        return false;
    const std::string name = LogindSessionName(SessionId);
    if (name.empty())
        return false;
    char buffer[4096];
    bool ok = false;
    std::string_view text =
        proc::ReadSmallFile(dir.Get(), name.c_str(), buffer, sizeof(buffer), ok);
    std::string_view user = ok ? proc::ParseKeyValue(text, "USER") : std::string_view();
    if (user.empty())
        return false;
    UserName.assign(user);
    return true;
}

// A failure gives no value rather than 0, because 0 is root's uid and callers decide by it whether
// they may act.
std::optional<uint32_t> TLogind::SessionUid(uint32_t SessionId) const
{
    const std::string name = LogindSessionName(SessionId);
    if (!bRuns || name.empty())
        return std::nullopt;
    sshlink::TFileDescriptor dir(
        ::open((RuntimeRoot + "/sessions").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid())
        return std::nullopt;
    char buffer[4096];
    bool ok = false;
    std::string_view text =
        proc::ReadSmallFile(dir.Get(), name.c_str(), buffer, sizeof(buffer), ok);
    uint32_t uid = 0;
    if (!ok || !proc::ParseDecimal(proc::ParseKeyValue(text, "UID"), uid))
        return std::nullopt;
    return uid;
}

bool TLogind::SessionRecord(uint32_t SessionId, TLogindSession& Session) const
{
    const std::string name = LogindSessionName(SessionId);
    if (!bRuns || name.empty())
        return false;
    sshlink::TFileDescriptor dir(
        ::open((RuntimeRoot + "/sessions").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid())
        return false;
    char buffer[4096];
    bool ok = false;
    std::string_view text =
        proc::ReadSmallFile(dir.Get(), name.c_str(), buffer, sizeof(buffer), ok);
    // Nothing in Session has been changed up to here, so a failed read leaves the caller's record
    // as it came.
    if (!ok)
        return false;
    Session.State.assign(proc::ParseKeyValue(text, "STATE"));
    Session.Service.assign(proc::ParseKeyValue(text, "SERVICE"));
    Session.RemoteHost.assign(proc::ParseKeyValue(text, "REMOTE_HOST"));
    uint32_t terminal = 0;
    // Either key is enough: a named seat, or a virtual terminal above 0. "VTNR=0" without a seat
    // gives false.
    Session.bSeat =
        !proc::ParseKeyValue(text, "SEAT").empty() ||
        (proc::ParseDecimal(proc::ParseKeyValue(text, "VTNR"), terminal) && terminal > 0);
    return true;
}

// Only the file's existence counts; its STATE is not looked at.
bool TLogind::ManagesSession(uint32_t SessionId) const
{
    const std::string file = SessionFile(SessionId);
    return bRuns && !file.empty() && ::access(file.c_str(), F_OK) == 0;
}

// Blocks until loginctl has exited. On false LogoffSession goes on to signal the session's
// processes itself.
bool TLogind::TerminateSession(uint32_t SessionId) const
{
    std::string id = LogindSessionName(SessionId);
    if (id.empty())
        return false;
    for (const char* path : kLoginctlPaths) {
        // Only a path that cannot be executed leads on to the next one; once a program is found,
        // its outcome is final.
        if (::access(path, X_OK) != 0)
            continue;
        // The name is one we formatted from a number; nothing typed reaches this line.
        char* const argv[] = {const_cast<char*>(path), const_cast<char*>("--no-ask-password"),
                              const_cast<char*>("terminate-session"), id.data(), nullptr};
        // The child gets /dev/null for its standard streams, so it can neither consume the
        // caller's input nor mix its messages into the caller's output.
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        // posix_spawn returns the error number itself instead of setting errno.
        int failed = ::posix_spawn(&child, path, &actions, nullptr, argv, environ);
        ::posix_spawn_file_actions_destroy(&actions);
        if (failed != 0)
            return false;
        int status = 0;
        // A signal may interrupt the wait before the child has ended; without the retry its exit
        // status would be missed.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // A loginctl killed by a signal counts as failed, just like a nonzero exit.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return false;
}

} // namespace ts

/*
 * Decides whether a session or process belongs to a user other than root, and reads the uids this
 * takes. ReadProcessOwner yields the real and login uid; the caller adds the session id and
 * logind's uid, and IsOtherUsersProcess puts its real uid test before the session rule.
 */
#include "ts/local/OtherUsers.h"

#include "ts/local/ProcText.h"
#include "ts/local/ProcWalk.h"

namespace ts {

bool IsOtherUsersSession(uint32_t SessionId, uint32_t LoginUid, std::optional<uint32_t> LogindUid)
{
    // Root in either record refuses, even when the other names a user: login uid 1000 with logind
    // uid 0 gives false.
    if (SessionId == 0 || LoginUid == 0 || (LogindUid && *LogindUid == 0))
        return false;
    return LoginUid != proc::kUnsetAuditId || (LogindUid && *LogindUid != proc::kUnsetAuditId);
}

bool IsOtherUsersProcess(uint32_t RealUid, uint32_t SessionId, uint32_t LoginUid,
                         std::optional<uint32_t> LogindUid)
{
    return RealUid != 0 && IsOtherUsersSession(SessionId, LoginUid, LogindUid);
}

namespace proc {

// The first line that starts with the key decides; without a number there the result is false, and
// later lines are not tried.
bool ParseRealUid(std::string_view StatusText, uint32_t& Uid)
{
    static constexpr std::string_view kKey = "Uid:";
    size_t pos = 0;
    while (pos < StatusText.size()) {
        size_t end = StatusText.find('\n', pos);
        if (end == std::string_view::npos)
            end = StatusText.size();
        std::string_view line = StatusText.substr(pos, end - pos);
        pos = end + 1;
        if (line.substr(0, kKey.size()) != kKey)
            continue;
        line.remove_prefix(kKey.size());
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            return false;
        line.remove_prefix(first);
        // The kernel prints real, effective, saved and file-system uid.
        return ParseDecimal(line.substr(0, line.find_first_of(" \t")), Uid);
    }
    return false;
}

bool ReadProcessOwner(int DirFd, uint32_t& RealUid, uint32_t& LoginUid)
{
    char buffer[4096];
    bool ok = false;
    std::string_view status = ReadSmallFile(DirFd, "status", buffer, sizeof(buffer), ok);
    uint32_t real = 0;
    if (!ok || !ParseRealUid(status, real))
        return false;
    // This read reuses the buffer that status views, so the real uid has to be parsed before it.
    std::string_view login = ReadSmallFile(DirFd, "loginuid", buffer, sizeof(buffer), ok);
    uint32_t loginUid = kUnsetAuditId;
    // No audit at all: the login uid is unknown, not a reason to refuse.
    if (ok && !ParseDecimal(login, loginUid))
        return false;
    RealUid = real;
    LoginUid = loginUid;
    return true;
}

} // namespace proc

} // namespace ts

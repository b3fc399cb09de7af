#include "ts/local/ProcSnapshot.h"

#include "ts/local/ProcText.h"
#include "ts/local/ProcWalk.h"

#include <unordered_set>

namespace ts::proc {

namespace {

uint32_t ReadLoginUid(int DirFd)
{
    char buffer[32];
    bool ok = false;
    std::string_view text = ReadSmallFile(DirFd, "loginuid", buffer, sizeof(buffer), ok);
    uint32_t uid = kUnsetAuditId;
    if (!ok || !ParseDecimal(text, uid))
        return kUnsetAuditId;
    return uid;
}

} // namespace

bool TakeSnapshot(const char* ProcRoot, TProcSnapshot& Snapshot, int& Error)
{
    Snapshot.Processes.clear();
    Snapshot.Sessions.clear();
    TProcWalker walker(ProcRoot);
    if (!walker.Opened()) {
        Error = walker.Error();
        return false;
    }
    Snapshot.Processes.reserve(1024);
    uint32_t pid = 0;
    int dirFd = -1;
    char statBuffer[1024];
    std::unordered_set<uint32_t> seen;
    while (walker.Next(pid, dirFd)) {
        bool ok = false;
        std::string_view statText =
            ReadSmallFile(dirFd, "stat", statBuffer, sizeof(statBuffer), ok);
        TStatFields stat;
        if (!ok || !ParseStat(statText, stat) || HasEnded(stat))
            continue;
        uint32_t session = 0;
        if (!ReadProcessSession(dirFd, session))
            continue;
        if (session != 0 && seen.insert(session).second)
            Snapshot.Sessions.push_back({session, ReadLoginUid(dirFd)});
        Snapshot.Processes.push_back({pid, session, stat.TtyNr, std::string(stat.Comm)});
    }
    if (Snapshot.Processes.empty() && walker.Error() != 0) {
        Error = walker.Error();
        return false;
    }
    return true;
}

} // namespace ts::proc

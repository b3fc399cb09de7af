/*
 * Classifies one session of a process snapshot: a tree session number settles it at once,
 * otherwise the session's processes and their parents are examined.
 */
#include "ts/local/SessionKind.h"

#include "ts/SessionIds.h"
#include "ts/local/ProcText.h"
#include "ts/local/X2GoSuspend.h"

#include <unordered_map>

namespace ts {

TSessionKind SessionKindOf(const proc::TProcSnapshot& Table, uint32_t SessionId)
{
    if (IsXrdpTreeSession(SessionId))
        return TSessionKind::Xrdp;
    std::unordered_map<uint32_t, bool> managers;
    for (const proc::TProcEntry& entry : Table.Processes)
        managers.emplace(entry.ProcessId, entry.bRootManager);
    bool x2go = false;
    for (const proc::TProcEntry& entry : Table.Processes) {
        if (entry.SessionId != SessionId)
            continue;
        auto parent = managers.find(entry.Ppid);
        // Returns at once because Xrdp outranks X2Go; an agent is merely remembered, since a later
        // process may still have a manager as parent.
        if (parent != managers.end() && parent->second)
            return TSessionKind::Xrdp;
        x2go = x2go || entry.Comm == desktop::kX2GoAgentName;
    }
    return x2go ? TSessionKind::X2Go : TSessionKind::Terminal;
}

} // namespace ts

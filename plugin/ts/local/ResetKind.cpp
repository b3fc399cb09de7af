#include "ts/local/ResetKind.h"

#include "ts/SessionIds.h"
#include "ts/local/ProcText.h"
#include "ts/local/X2GoSuspend.h"

#include <unordered_map>

namespace ts {

TResetKind ResetKindOf(const proc::TProcSnapshot& Table, uint32_t SessionId)
{
    if (IsXrdpTreeSession(SessionId))
        return TResetKind::Xrdp;
    std::unordered_map<uint32_t, bool> managers;
    for (const proc::TProcEntry& entry : Table.Processes)
        managers.emplace(entry.ProcessId, entry.bRootManager);
    bool x2go = false;
    for (const proc::TProcEntry& entry : Table.Processes) {
        if (entry.SessionId != SessionId)
            continue;
        auto parent = managers.find(entry.Ppid);
        if (parent != managers.end() && parent->second)
            return TResetKind::Xrdp;
        x2go = x2go || entry.Comm == desktop::kX2GoAgentName;
    }
    return x2go ? TResetKind::X2Go : TResetKind::Terminal;
}

} // namespace ts

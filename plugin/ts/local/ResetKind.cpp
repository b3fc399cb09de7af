/*
 * Tells which sessions of a process snapshot are desktops, by session number, by a parent flagged
 * as root's manager, or by the name of X2Go's agent. ResetKindOf answers for one session by
 * building the whole map, so callers with many sessions should call ResetKindsOf once.
 */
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
    const auto kinds = ResetKindsOf(Table);
    auto found = kinds.find(SessionId);
    return found == kinds.end() ? TResetKind::Terminal : found->second;
}

std::unordered_map<uint32_t, TResetKind> ResetKindsOf(const proc::TProcSnapshot& Table)
{
    // Filled completely first, because a child may be listed before its parent.
    std::unordered_map<uint32_t, bool> managers;
    managers.reserve(Table.Processes.size());
    for (const proc::TProcEntry& entry : Table.Processes)
        managers.emplace(entry.ProcessId, entry.bRootManager);
    std::unordered_map<uint32_t, TResetKind> kinds;
    for (const proc::TProcEntry& entry : Table.Processes) {
        if (entry.SessionId == 0)
            continue;
        auto parent = managers.find(entry.Ppid);
        // Assignment overwrites an earlier X2Go entry, while try_emplace never replaces Xrdp, so
        // the result does not depend on process order.
        if (IsXrdpTreeSession(entry.SessionId) || (parent != managers.end() && parent->second))
            kinds[entry.SessionId] = TResetKind::Xrdp; // before X2Go's agent
        else if (entry.Comm == desktop::kX2GoAgentName)
            kinds.try_emplace(entry.SessionId, TResetKind::X2Go);
    }
    return kinds;
}

} // namespace ts

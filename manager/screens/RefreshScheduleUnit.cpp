/*
 * Tracks servers under one folded form of their names, so spellings that differ in case or outer
 * blanks count as one. TakeRound marks what it hands out as busy, and Done or CancelInFlight has
 * to free it, or later rounds pass that server over.
 */
#include "RefreshScheduleUnit.h"

#include "HostTextUnit.h"

QString TRefreshSchedule::Key(const QString& Server) { return TrimBlanks(Server).toCaseFolded(); }

void TRefreshSchedule::SetServers(const QStringList& Servers)
{
    poServers.clear();
    QSet<QString> seen;
    for (const QString& sServer : Servers)
        if (!seen.contains(Key(sServer))) {
            seen.insert(Key(sServer));
            poServers.append(sServer);
        }
    poInFlight.clear();
    poOutcomes.clear();
}

QStringList TRefreshSchedule::TakeRound()
{
    QStringList round;
    if (bHolding)
        return round;
    for (const QString& sServer : std::as_const(poServers))
        if (!poInFlight.contains(Key(sServer))) {
            poInFlight.insert(Key(sServer));
            round.append(sServer);
        }
    return round;
}

void TRefreshSchedule::Done(const QString& Server) { poInFlight.remove(Key(Server)); }

bool TRefreshSchedule::RecordOutcome(const QString& Server, const QString& sOutcome)
{
    const QString sKey = Key(Server);
    const auto known = poOutcomes.constFind(sKey);
    // A first outcome counts as a change even when it is empty, so a first success is reported
    // too.
    const bool bChanged = known == poOutcomes.constEnd() || *known != sOutcome;
    poOutcomes.insert(sKey, sOutcome);
    return bChanged;
}

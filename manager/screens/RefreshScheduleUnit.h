#pragma once
// The automatic refresh of the session screen: which servers a round asks,
// and which of their answers the status log shows.
//
// The servers are those of the latest listing. A round asks every server
// whose previous answer is in; one still busy sits the round out, so two
// refreshes of one server never overlap. While an operation of the
// administrator runs, the schedule is held and no round asks anything; the
// start of such an operation forgets what was in flight (its answers are
// cancelled and never arrive).
//
// The log shows an answer only when the server's outcome changed: a
// failure where it had answered, another failure, an answer after a
// failure. A round every two seconds would otherwise bury the lines of the
// administrator's own operations.
//
// Plain data, no Qt objects: names compare as the executor compares them
// (blanks trimmed, letter case aside).
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class TRefreshSchedule {
public:
    // The servers of a new listing: nothing in flight, no outcome known.
    void SetServers(const QStringList& Servers);
    // No servers at all: no round asks anything.
    void Clear() { SetServers(QStringList()); }
    const QStringList& Servers() const { return poServers; }

    // An operation of the administrator runs (true) or has ended.
    void SetHeld(bool bHeld) { bHolding = bHeld; }
    bool Held() const { return bHolding; }

    // The servers to ask this round, in the listing's order, each now in
    // flight: every server not still in flight; none while held.
    QStringList TakeRound();
    // Server's round is over, with an answer or without.
    void Done(const QString& Server);
    // None of the servers in flight will answer.
    void CancelInFlight() { poInFlight.clear(); }
    bool InFlight(const QString& Server) const { return poInFlight.contains(Key(Server)); }

    // Records Server's latest outcome (empty: it answered; otherwise the
    // words of its failure). True when the status log should show it: it
    // differs from the outcome recorded before, or none was.
    bool RecordOutcome(const QString& Server, const QString& sOutcome);

private:
    static QString Key(const QString& Server);

    QStringList poServers;
    QSet<QString> poInFlight;
    QHash<QString, QString> poOutcomes;
    bool bHolding = false;
};

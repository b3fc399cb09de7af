#pragma once
// Which sessions a command acts on, chosen by their details: the command
// line's --state, --kind, --idle-over, --disconnected-over and
// --session-user, and the window's "Tick by filter" ask the same of a
// session. Every criterion given must hold; within one, any of its words.
#include "session/SessionDetails.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct TSessionSelection {
    QStringList States;             // the interface's words (VANTOR_STATE_...)
    QStringList Kinds;              // the interface's words (VANTOR_KIND_...)
    int64_t iIdleOver = -1;         // seconds; -1: not asked
    int64_t iDisconnectedOver = -1; // seconds; -1: not asked
    QStringList Users;              // user names, exactly

    bool IsEmpty() const;
    // Whether Session is chosen. The system session (no user; its number is
    // 0) never is, nor a session whose detail a criterion reads is unknown:
    // an idle time nobody knows is not over any time.
    bool Matches(const TSessionDetails& Session) const;
};

// The words a state or kind may be, as the interface spells them.
const QStringList& StateWords();
const QStringList& KindWords();

// Each takes a value as typed and returns what is wrong with it in words,
// or an empty text once it is taken. Words are compared letter case aside.
QString AddState(TSessionSelection& Selection, const QString& sWord);
QString AddKind(TSessionSelection& Selection, const QString& sWord);
QString SetIdleOver(TSessionSelection& Selection, const QString& sDuration);
QString SetDisconnectedOver(TSessionSelection& Selection, const QString& sDuration);
QString AddUser(TSessionSelection& Selection, const QString& sName);

/*
 * Builds a choice of sessions from typed words and tests sessions against it. The Add and Set
 * functions return an empty text on success, else a message to show. Matches requires every
 * criterion that is set, while within one list any entry will do; two states and one user choose
 * that user's sessions in either state.
 */
#include "session/SessionSelection.h"

#include "HostTextUnit.h"
#include "session/DetailsText.h"
#include "vantor/ActionPlugin.h"

namespace {
const QString sSystemSession = QStringLiteral("0");

// Needs at least two words: three give "a, b or c".
QString ListedWords(const QStringList& Words)
{
    return Words.mid(0, Words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           Words.last();
}

// The word of Words that sText is, letter case aside; empty if none.
QString WordOf(const QStringList& Words, const QString& sText)
{
    const QString sWanted = TrimBlanks(sText);
    for (const QString& sWord : Words)
        if (sWanted.compare(sWord, Qt::CaseInsensitive) == 0)
            return sWord;
    return QString();
}

QString AddWord(QStringList& Chosen, const QStringList& Words, const char* sWhat,
                const QString& sText)
{
    // The spelling from Words is stored, not the typed one, so repeats are found and Matches can
    // compare states exactly.
    const QString sWord = WordOf(Words, sText);
    if (sWord.isEmpty())
        return QStringLiteral("'%1' is no %2: %3")
            .arg(sText, QString::fromUtf8(sWhat), ListedWords(Words));
    if (!Chosen.contains(sWord))
        Chosen.append(sWord);
    return QString();
}

QString SetDuration(int64_t& iSeconds, const char* sWhat, const QString& sText)
{
    if (!ParseDuration(TrimBlanks(sText), iSeconds))
        return QStringLiteral("%1 takes a duration such as 90s, 30m, 8h, 2d or 1h30m, not '%2'")
            .arg(QString::fromUtf8(sWhat), sText);
    return QString();
}
} // namespace

const QStringList& StateWords()
{
    static const QStringList words{VANTOR_STATE_ACTIVE, VANTOR_STATE_DISCONNECTED,
                                   VANTOR_STATE_CLOSING};
    return words;
}

const QStringList& KindWords()
{
    static const QStringList words{VANTOR_KIND_SSH, VANTOR_KIND_XRDP, VANTOR_KIND_X2GO,
                                   VANTOR_KIND_CONSOLE, VANTOR_KIND_OTHER};
    return words;
}

bool TSessionSelection::IsEmpty() const
{
    // A limit below 0 is unset; 0 is a real limit.
    return States.isEmpty() && Kinds.isEmpty() && iIdleOver < 0 && iDisconnectedOver < 0 &&
           Users.isEmpty();
}

bool TSessionSelection::Matches(const TSessionDetails& s) const
{
    // Holds for an empty selection too, which matches every other session.
    if (s.sSession == sSystemSession)
        return false;
    if (!States.isEmpty() && !States.contains(s.sState))
        return false;
    if (!Kinds.isEmpty() && !Kinds.contains(s.sKind, Qt::CaseInsensitive))
        return false;
    // The limit itself is not over: with 30m, 1800 seconds idle fails and 1801 passes. Unknown
    // idle time fails.
    if (iIdleOver >= 0 && !(s.iIdle >= 0 && s.iIdle > iIdleOver))
        return false;
    // DisconnectedFor gives -1 for a session not disconnected or of unknown time, which no limit
    // from 0 up lets through.
    if (iDisconnectedOver >= 0 && !(s.DisconnectedFor() > iDisconnectedOver))
        return false;
    return Users.isEmpty() || Users.contains(s.sUser);
}

QString AddState(TSessionSelection& Selection, const QString& sWord)
{
    return AddWord(Selection.States, StateWords(), "state", sWord);
}

QString AddKind(TSessionSelection& Selection, const QString& sWord)
{
    return AddWord(Selection.Kinds, KindWords(), "kind of session", sWord);
}

QString SetIdleOver(TSessionSelection& Selection, const QString& sDuration)
{
    return SetDuration(Selection.iIdleOver, "idle over", sDuration);
}

QString SetDisconnectedOver(TSessionSelection& Selection, const QString& sDuration)
{
    return SetDuration(Selection.iDisconnectedOver, "disconnected over", sDuration);
}

QString AddUser(TSessionSelection& Selection, const QString& sName)
{
    const QString sUser = TrimBlanks(sName);
    // An empty name would otherwise choose the sessions whose listing names no user.
    if (sUser.isEmpty())
        return QStringLiteral("the user name is empty");
    if (!Selection.Users.contains(sUser))
        Selection.Users.append(sUser);
    return QString();
}

/*
 * Turns a status log entry about a server's host key into an offer, and the results of checking
 * and trusting that key into text. HostKeyOfferFor takes the computer and the code from the
 * message, and its kind selects the hint from HostKeyOfferWords. HostKeyQuestion words the
 * question for an unknown key, HostKeyCheckLine the other results of a check, and HostKeyTrustLine
 * the outcome of adding the key. The functions share only constant texts and contact no server
 * themselves; the check and its error code come from the caller.
 */
#include "session/HostKeyOffer.h"

#include "session/FailureWordsUnit.h"

#include <cerrno>
#include <cstring>

namespace {

// The blanks on both sides matter: a hyphen inside a name, as in "web-01 -  Could not...", does
// not end it.
const QString kComputerEnd = QStringLiteral(" - ");

const char kOfferUnknown[] =
    "Unknown host key: press Return or double-click here to see its fingerprint and trust it.";
const char kOfferChanged[] =
    "Changed host key: the server's key is not the one on record, and it is never trusted from "
    "here. Press Return or double-click here to see which known_hosts line holds the old one.";
const char kQuestion[] = "%1 is not known yet. The server showed this host key:\n\n%2\n\n"
                         "Compare it with the server's own, which its administrator reads "
                         "there with \"ssh-keygen -lf\" on the host key's .pub file. Trust it "
                         "and add it to your known_hosts?";
const char kChanged[] = "%1 - Changed host key: never trusted from here";
const char kChangedWords[] =
    "The key on record is in %1, line %2; the server now shows %3. Find out why it changed; only "
    "if the change is expected, remove that line (ssh-keygen -R) and trust the new key.";
const char kChangedNowhere[] = "ssh did not say where the key on record stands. Find out why it "
                               "changed.";
// Fills %3 of kChangedWords when the check has no new fingerprint, so the sentence still reads
// "the server now shows another key".
const char kAnotherKey[] = "another key";
const char kKnown[] = "%1 - Host key known";
const char kKnownWords[] = "The server's key is on record now: Refresh to connect.";
const char kNotRead[] = "%1 - Host key not read";
const char kTrusted[] = "%1 - Host key trusted";
const char kTrustedWords[] = "%1, added to %2. Refresh to connect.";
const char kNotTrusted[] = "%1 - Host key not trusted";
const char kTrustChanged[] =
    "The server showed another key than %1 when it was to be added; nothing was added.";
const char kTrustNoFile[] = "Your ssh configuration names no known_hosts file of your own.";

// A name the program would hand to ssh: the local computer needs no key.
bool IsRemoteComputerName(const QString& sName)
{
    // ssh would read a name with a leading hyphen as an option, not as a destination.
    if (sName.isEmpty() || sName.startsWith(QLatin1Char('-')) ||
        sName.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return false;
    // This also turns down messages whose text before the first " - " is a phrase and not a single
    // name.
    for (QChar c : sName)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString Words(int Error)
{
    // Answered before the table is asked, because here EINVAL concerns the name handed to ssh.
    if (Error == EINVAL)
        return QStringLiteral("the computer's or user's name is not one ssh would take.");
    // FailureWords reads the code from the parentheses at the end of a text, so the bare number is
    // wrapped as "x (13)"; the x merely fills the place of a failure text.
    const QString sWords = FailureWords(QStringLiteral("x (%1)").arg(Error));
    return sWords.isEmpty() ? QStringLiteral("code %1.").arg(Error) : sWords;
}

} // namespace

THostKeyOffer HostKeyOfferFor(const QString& sMessage)
{
    const QString sText = sMessage.trimmed();
    // "SRV1 -  Could not open connection to server (126)" gives 4, so the computer is "SRV1".
    // Without a separator the result is -1 and nothing is offered.
    const qsizetype iEnd = sText.indexOf(kComputerEnd);
    uint32_t iCode = 0;
    if (iEnd <= 0 || !FailureCode(sText, iCode))
        return {};
    const QString sComputer = sText.left(iEnd);
    if (!IsRemoteComputerName(sComputer))
        return {};
    // On Linux ENOKEY is 126 and EKEYREJECTED 129; a message ending in another code offers
    // nothing.
    if (iCode == ENOKEY)
        return {THostKeyOfferKind::Unknown, sComputer};
    if (iCode == EKEYREJECTED)
        return {THostKeyOfferKind::Changed, sComputer};
    return {};
}

QString HostKeyOfferWords(THostKeyOfferKind Kind)
{
    switch (Kind) {
    case THostKeyOfferKind::Unknown:
        return QString::fromUtf8(kOfferUnknown);
    case THostKeyOfferKind::Changed:
        return QString::fromUtf8(kOfferChanged);
    case THostKeyOfferKind::None:
        break;
    }
    return QString();
}

QString HostKeyQuestion(const QString& sComputer, const THostKeyCheck& Check)
{
    // Both values go into one arg call, which replaces the markers in a single pass, so a "%2"
    // inside a name is not taken for a marker.
    return QString::fromUtf8(kQuestion).arg(sComputer, QString::fromStdString(Check.Fingerprint));
}

THostKeyLogLine HostKeyCheckLine(const QString& sComputer, const THostKeyCheck& Check)
{
    switch (Check.State) {
    case THostKeyCheck::TState::Changed:
        // An empty File means the place of the old key is unknown, so the words then name neither
        // file nor line.
        return {QString::fromUtf8(kChanged).arg(sComputer),
                Check.File.empty()
                    ? QString::fromUtf8(kChangedNowhere)
                    : QString::fromUtf8(kChangedWords)
                          .arg(QString::fromStdString(Check.File), QString::number(Check.Line),
                               Check.NewFingerprint.empty()
                                   ? QString::fromUtf8(kAnotherKey)
                                   : QString::fromStdString(Check.NewFingerprint)),
                true};
    case THostKeyCheck::TState::Known:
        return {QString::fromUtf8(kKnown).arg(sComputer), QString::fromUtf8(kKnownWords), false};
    // An unknown key is normally put to the user through HostKeyQuestion; if it arrives here, it
    // shares the line for a failed check, explained by Check.Error.
    case THostKeyCheck::TState::Unknown:
    case THostKeyCheck::TState::Failed:
        break;
    }
    return {QString::fromUtf8(kNotRead).arg(sComputer), Words(Check.Error), true};
}

THostKeyLogLine HostKeyTrustLine(const QString& sComputer, const THostKeyCheck& Check, int Error,
                                 const QString& sFile)
{
    const QString sFingerprint = QString::fromStdString(Check.Fingerprint);
    if (Error == 0)
        return {QString::fromUtf8(kTrusted).arg(sComputer),
                QString::fromUtf8(kTrustedWords).arg(sFingerprint, sFile), false};
    const QString sNotTrusted = QString::fromUtf8(kNotTrusted).arg(sComputer);
    // These two codes have a meaning particular to adding a key, so they get their own words
    // before the general ones from Words.
    switch (Error) {
    case EKEYREJECTED:
        return {sNotTrusted, QString::fromUtf8(kTrustChanged).arg(sFingerprint), true};
    case ENOENT:
        return {sNotTrusted, QString::fromUtf8(kTrustNoFile), true};
    default:
        return {sNotTrusted, Words(Error), true};
    }
}

#include "session/HostKeyOffer.h"

#include "session/FailureWordsUnit.h"

#include <cerrno>
#include <cstring>

namespace {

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
const char kChanged[] =
    "%1 - Changed host key: the key on record is in %2, line %3. The server now shows %4. It is "
    "never trusted from here: find out why it changed; only if the change is expected, remove "
    "that line (ssh-keygen -R) and trust the new key.";
const char kChangedNowhere[] = "%1 - Changed host key: ssh did not say where the key on record "
                               "stands. It is never trusted from here: find out why it changed.";
const char kAnotherKey[] = "another key";
const char kKnown[] = "%1 - The host key is known now: Refresh to connect.";
const char kCheckFailed[] = "%1 - The host key could not be read: %2";
const char kTrusted[] = "%1 - Host key trusted: %2, added to %3. Refresh to connect.";
const char kTrustChanged[] = "%1 - Not trusted: the server showed another key than %2 when it was "
                             "to be added; nothing was added.";
const char kTrustNoFile[] =
    "%1 - Not trusted: your ssh configuration names no known_hosts file of your own.";
const char kTrustFailed[] = "%1 - Not trusted: %2";

// A name the program would hand to ssh: the local computer needs no key.
bool IsRemoteComputerName(const QString& sName)
{
    if (sName.isEmpty() || sName.startsWith(QLatin1Char('-')) ||
        sName.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return false;
    for (QChar c : sName)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString Words(int Error)
{
    if (Error == EINVAL)
        return QStringLiteral("the computer's or user's name is not one ssh would take.");
    const QString sWords = FailureWords(QStringLiteral("x (%1)").arg(Error));
    return sWords.isEmpty() ? QStringLiteral("code %1.").arg(Error) : sWords;
}

} // namespace

THostKeyOffer HostKeyOfferFor(const QString& sMessage)
{
    const QString sText = sMessage.trimmed();
    const qsizetype iEnd = sText.indexOf(kComputerEnd);
    uint32_t iCode = 0;
    if (iEnd <= 0 || !FailureCode(sText, iCode))
        return {};
    const QString sComputer = sText.left(iEnd);
    if (!IsRemoteComputerName(sComputer))
        return {};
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
    return QString::fromUtf8(kQuestion).arg(sComputer, QString::fromStdString(Check.Fingerprint));
}

QString HostKeyCheckLine(const QString& sComputer, const THostKeyCheck& Check, bool& bError)
{
    bError = true;
    switch (Check.State) {
    case THostKeyCheck::TState::Changed:
        if (Check.File.empty())
            return QString::fromUtf8(kChangedNowhere).arg(sComputer);
        return QString::fromUtf8(kChanged).arg(
            sComputer, QString::fromStdString(Check.File), QString::number(Check.Line),
            Check.NewFingerprint.empty() ? QString::fromUtf8(kAnotherKey)
                                         : QString::fromStdString(Check.NewFingerprint));
    case THostKeyCheck::TState::Known:
        bError = false;
        return QString::fromUtf8(kKnown).arg(sComputer);
    case THostKeyCheck::TState::Unknown:
        bError = false;
        return HostKeyQuestion(sComputer, Check);
    case THostKeyCheck::TState::Failed:
        break;
    }
    return QString::fromUtf8(kCheckFailed).arg(sComputer, Words(Check.Error));
}

QString HostKeyTrustLine(const QString& sComputer, const THostKeyCheck& Check, int Error,
                         const QString& sFile, bool& bError)
{
    bError = Error != 0;
    const QString sFingerprint = QString::fromStdString(Check.Fingerprint);
    switch (Error) {
    case 0:
        return QString::fromUtf8(kTrusted).arg(sComputer, sFingerprint, sFile);
    case EKEYREJECTED:
        return QString::fromUtf8(kTrustChanged).arg(sComputer, sFingerprint);
    case ENOENT:
        return QString::fromUtf8(kTrustNoFile).arg(sComputer);
    default:
        return QString::fromUtf8(kTrustFailed).arg(sComputer, Words(Error));
    }
}

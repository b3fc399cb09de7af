/*
 * Turns a failure text that ends in a code in brackets into a sentence an administrator can act
 * on. TrailingCode splits off the number; FailureWords then takes the first table row with that
 * code whose failure name is null or ends the text before the bracket. A code without a matching
 * row falls back to the system's own description, and a text without a readable code gives an
 * empty string. FailureCode uses the same parsing but returns the number alone.
 */
#include "session/FailureWordsUnit.h"

#include "vantor/ActionPlugin.h"

#include <cerrno>
#include <cstring>

namespace {
// The codes are those the plug-in answers with: the ssh provider's (one
// table in the ssh link library), the local provider's system calls, and the
// refusals of both. Codes that later work adds get their rows here too.
const TFailureWords Table[] = {
    {VANTOR_FAILURE_OPEN, ENXIO, "The computer's name was not found."},
    {VANTOR_FAILURE_OPEN, EACCES,
     "Authentication failed: the user name, password or key was not accepted."},
    {VANTOR_FAILURE_OPEN, EINVAL,
     "Invalid computer name: it may not begin with \"-\" or hold blanks or control characters."},
    {VANTOR_FAILURE_OPEN, EPERM,
     "Not permitted: the private folder for connections is not safe (owner or access rights)."},
    {VANTOR_FAILURE_OPEN, ENOENT,
     "A program is missing: ssh on this computer, or sh or awk on the server."},
    {VANTOR_FAILURE_LIST, ENOENT, "The server's process table (/proc) could not be found."},
    {VANTOR_FAILURE_LIST, EIO, "The server's process table could not be read."},
    {VANTOR_FAILURE_KILL, ESRCH, "No such process: it has ended already."},
    {VANTOR_FAILURE_SEND, ESRCH, "No such session: it has no process left."},
    {VANTOR_FAILURE_DISCONNECT, ESRCH, "No such session: it has no process left."},
    {VANTOR_FAILURE_LOGOFF, ESRCH, "No such session: it has no process left."},
    {VANTOR_FAILURE_SEND, ENXIO, "No terminal in the session to write the message to."},
    {VANTOR_FAILURE_SEND, E2BIG,
     "The message is too long to be written through sudo (at most 26,000 bytes)."},
    // A message to a session with a desktop.
    {VANTOR_FAILURE_SEND, ENOMEDIUM,
     "No message tool on the server: the session has a desktop, but nothing to show the message "
     "there. Install zenity (or kdialog, or xmessage of x11-utils; notify-send of libnotify-bin "
     "for Wayland) and util-linux's setpriv."},
    {VANTOR_FAILURE_SEND, EHOSTDOWN,
     "The session's display did not take the message window (the tool ended at once)."},
    // A reset of an X2Go desktop is X2Go's own suspend.
    {VANTOR_FAILURE_DISCONNECT, ENOMEDIUM,
     "The session is an X2Go desktop, but x2gosuspend-session (package x2goserver) is not there "
     "to suspend it."},
    {VANTOR_FAILURE_DISCONNECT, EHOSTDOWN, "X2Go's suspend (x2gosuspend-session) failed."},
    {nullptr, ETIMEDOUT, "Timed out: the computer did not answer in time."},
    {nullptr, ECONNREFUSED, "Refused: nothing accepts ssh connections there."},
    {nullptr, EHOSTUNREACH, "Unreachable: there is no route to the computer."},
    {nullptr, ENETUNREACH, "Unreachable: the network cannot be reached."},
    {nullptr, ENOKEY, "Unknown host key: connect once with ssh to trust it."},
    {nullptr, EKEYREJECTED,
     "Changed host key: the server's key is not the one on record; find out why before trusting "
     "the new one."},
    {nullptr, ECONNRESET, "The connection was lost."},
    {nullptr, ECONNABORTED, "The connection was cut off."},
    {nullptr, EPROTO, "The server's answer was not one of ours."},
    {nullptr, EIO, "The connection failed; ssh did not say why."},
    {nullptr, EPERM, "Not permitted: the account may not act on this process or session."},
    {nullptr, EACCES, "Not permitted: access was denied."},
    {nullptr, EINVAL, "Invalid process or session number."},
    {nullptr, EDEADLK, "This is the tool's own connection to the server: it is never acted on."},
    // An account that is not root acts on other users' processes through sudo.
    // The same code from either helper: a server's sudo, this computer's polkit.
    {nullptr, ENOPKG,
     "No helper for the administrator's rights: no sudo on the server (and the account is not "
     "root), or polkit is not available on this computer (pkexec or the polkit daemon is "
     "missing)."},
    {nullptr, ENOTSUP,
     "Not allowed by the server's sudo rules: the account may not run this as root."},
    {nullptr, EBADE,
     "Wrong sudo password: sudo refused the password the computer was opened with."},
    {nullptr, ENODATA,
     "sudo on the server asks for a password: open the computer with the account's password."},
    {nullptr, EAGAIN, "The system ran short of resources; try again."},
    // The retry of a local command through polkit.
    {nullptr, EKEYREVOKED,
     "Not authorised by polkit: the administrator's rights were refused, or no authentication "
     "agent was there to ask for them."},
    {nullptr, ECANCELED, "Authentication cancelled: the administrator's password was not given."},
};

// The code in "(digits)" at the end of sText, and where the "(" stands.
bool TrailingCode(const QString& sText, uint32_t& iCode, qsizetype& iOpen)
{
    // The bracket must be the very last character, so the callers trim the text first; a trailing
    // blank would hide the code.
    if (!sText.endsWith(QLatin1Char(')')))
        return false;
    // Written even when the function returns false, and -1 when there is no "(", so callers may
    // use it only after true.
    iOpen = sText.lastIndexOf(QLatin1Char('('));
    // In "Kill failed (3)" the size is 15 and the "(" stands at 12, so 15 - 1 - 13 leaves 1 digit.
    const qsizetype iDigits = sText.size() - 1 - (iOpen + 1);
    // Ten digits hold the largest 32-bit number, 4294967295, and keep iValue far from overflowing
    // its 64 bits.
    if (iOpen < 0 || iDigits < 1 || iDigits > 10)
        return false;
    uint64_t iValue = 0;
    for (QChar c : sText.mid(iOpen + 1, iDigits)) {
        // Plain digits 0 to 9 only: a sign, a blank or a letter inside the brackets means that
        // this is not a code.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        iValue = iValue * 10 + uint64_t(c.unicode() - u'0');
    }
    // Ten digits can still be too large for 32 bits: 4294967296 would become 0 in the cast below,
    // and so pass for another code.
    if (iValue > 0xFFFFFFFFull)
        return false;
    iCode = uint32_t(iValue);
    return true;
}
} // namespace

// The span refers to the static table itself, so it stays valid for as long as the program runs.
std::span<const TFailureWords> FailureWordsTable() { return Table; }

// On false, iCode keeps the value the caller gave it.
bool FailureCode(const QString& sFailureText, uint32_t& iCode)
{
    qsizetype iOpen = -1;
    return TrailingCode(sFailureText.trimmed(), iCode, iOpen);
}

QString FailureWords(const QString& sFailureText)
{
    // iOpen counts within the trimmed text, so the cut below has to be made in this same string.
    const QString sText = sFailureText.trimmed();
    uint32_t iCode = 0;
    qsizetype iOpen = -1;
    if (!TrailingCode(sText, iCode, iOpen))
        return QString();
    const QString sFailure = sText.left(iOpen).trimmed();
    // The first match wins, so a row for one failure has to stand before the null row of the same
    // code. EACCES after VANTOR_FAILURE_OPEN gives the words on authentication; after another
    // failure it reaches the null row, "access was denied". Comparing the end lets other words
    // stand before the failure's name.
    for (const TFailureWords& row : Table)
        if (row.iCode == iCode &&
            (row.sFailure == nullptr || sFailure.endsWith(QLatin1String(row.sFailure))))
            return QString::fromUtf8(row.sWords);
    // The bound also keeps a large code from turning negative in the cast: 4294967295 would become
    // -1. strerrordesc_np returns null for a number it does not know.
    const char* sSystem = iCode < 4096 ? strerrordesc_np(int(iCode)) : nullptr;
    // The full stop makes the system's words end like the table's. An empty result tells the
    // caller that there are no words for this code.
    return sSystem ? QString::fromUtf8(sSystem) + QLatin1Char('.') : QString();
}

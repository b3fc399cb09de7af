// The plain words of failures: the table both ways, and the words for the
// cases an administrator meets.
#include "session/FailureWordsUnit.h"
#include "vantor/ActionPlugin.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <set>

namespace {

// Builds the end of a log line the way FailureWords reads it: the failure text, then the code in
// parentheses as the last thing. FailureText with ETIMEDOUT ends in " (110)" on Linux. No computer
// name stands in front, so the words found with it cannot depend on one.
QString FailureText(const char* sFailure, uint32_t iCode)
{
    // The marker is joined to the blanks by the compiler, so VANTOR_FAILURE_MARKER has to stay a
    // string literal and cannot become a variable.
    return QStringLiteral(" " VANTOR_FAILURE_MARKER " ") + QString::fromUtf8(sFailure) +
           QStringLiteral(" (%1)").arg(iCode);
}

// Tells a table row's words from the ones FailureWords makes up for a code the table lacks, such
// as "No space left on device." for 28. The whole text must be equal, so words with anything added
// around them count as not from the table.
bool FromTheTable(const QString& sWords)
{
    for (const TFailureWords& row : FailureWordsTable())
        if (sWords == QString::fromUtf8(row.sWords))
            return true;
    // An empty answer, which FailureWords gives when it finds no code, also ends here unless a row
    // had empty words.
    return false;
}

// The failure texts of the commands alone, without those of opening and listing. The loops below
// use them for codes that can meet any command, so a new command's failure text belongs here and
// in the longer list of the next test.
const char* const Commands[] = {VANTOR_FAILURE_KILL, VANTOR_FAILURE_SEND, VANTOR_FAILURE_DISCONNECT,
                                VANTOR_FAILURE_LOGOFF};

} // namespace

// Asks only that some row supplies the words, not which one; the wording itself is checked in
// TheCasesAnAdministratorMeets. The codes are listed by hand, so a code the plug-in newly answers
// with has to be added here as well as to the table, or it goes unchecked.
TEST(FailureWords, EveryCodeThePlugInAnswersWithHasWords)
{
    // Connecting (ssh link library and the control folder): every failure
    // may meet them, since each command and listing is a round trip.
    const uint32_t connection[] = {ETIMEDOUT,    ECONNREFUSED, EHOSTUNREACH, ENETUNREACH, ENOKEY,
                                   EKEYREJECTED, ECONNRESET,   ECONNABORTED, EPROTO,      EIO};
    // Opening and listing stand beside the four commands here: six texts with ten connection codes
    // make sixty lookups.
    const char* const all[] = {VANTOR_FAILURE_OPEN,       VANTOR_FAILURE_LIST,
                               VANTOR_FAILURE_KILL,       VANTOR_FAILURE_SEND,
                               VANTOR_FAILURE_DISCONNECT, VANTOR_FAILURE_LOGOFF};
    for (const char* sFailure : all)
        for (uint32_t iCode : connection)
            EXPECT_TRUE(FromTheTable(FailureWords(FailureText(sFailure, iCode))))
                << sFailure << " " << iCode;
    // Codes checked for opening a connection. Some mean something else after another failure text:
    // ENXIO (6) is a name not found here, but a missing terminal when a message is sent.
    for (uint32_t iCode : {ENXIO, EACCES, EINVAL, EPERM, ENOENT})
        EXPECT_TRUE(FromTheTable(FailureWords(FailureText(VANTOR_FAILURE_OPEN, iCode)))) << iCode;
    for (uint32_t iCode : {ENOENT, EIO})
        EXPECT_TRUE(FromTheTable(FailureWords(FailureText(VANTOR_FAILURE_LIST, iCode)))) << iCode;
    // The commands' refusals, the local provider's system calls among them.
    for (const char* sFailure : Commands)
        for (uint32_t iCode : {EPERM, ESRCH, EINVAL, EACCES, EDEADLK})
            EXPECT_TRUE(FromTheTable(FailureWords(FailureText(sFailure, iCode))))
                << sFailure << " " << iCode;
    // The refusals of the server's sudo, for every command.
    for (const char* sFailure : Commands)
        for (uint32_t iCode : {ENOPKG, ENOTSUP, EBADE, ENODATA, ETIMEDOUT})
            EXPECT_TRUE(FromTheTable(FailureWords(FailureText(sFailure, iCode))))
                << sFailure << " " << iCode;
    // A message too long to pass on; only sending is checked with this code.
    EXPECT_TRUE(FromTheTable(FailureWords(FailureText(VANTOR_FAILURE_SEND, E2BIG))));
    // The local commands' retry through polkit.
    for (const char* sFailure : Commands)
        for (uint32_t iCode : {EKEYREVOKED, ECANCELED, ENOPKG})
            EXPECT_TRUE(FromTheTable(FailureWords(FailureText(sFailure, iCode))))
                << sFailure << " " << iCode;
    // The same code as the name not found of an opening, so the row has to be chosen by the
    // failure text and the code together.
    EXPECT_TRUE(FromTheTable(FailureWords(FailureText(VANTOR_FAILURE_SEND, ENXIO))));
    // A message to a desktop.
    for (uint32_t iCode : {ENOMEDIUM, EHOSTDOWN})
        EXPECT_TRUE(FromTheTable(FailureWords(FailureText(VANTOR_FAILURE_SEND, iCode)))) << iCode;
    // A reset of an X2Go desktop.
    for (uint32_t iCode : {ENOMEDIUM, EHOSTDOWN})
        EXPECT_TRUE(FromTheTable(FailureWords(FailureText(VANTOR_FAILURE_DISCONNECT, iCode))))
            << iCode;
    EXPECT_TRUE(FromTheTable(FailureWords(FailureText(VANTOR_FAILURE_LOGOFF, EAGAIN))));
}

// Walks the table itself instead of a list of codes, so a new row is covered without touching this
// test. It guards the order of the rows: one that can match several failures must not come before
// a more specific one with the same code.
TEST(FailureWords, EveryRowIsItsOwnAndReachable)
{
    // What a row is found by: its failure text and its code. Two rows with the same pair would
    // leave the second one without effect.
    std::set<std::pair<std::string, uint32_t>> keys;
    for (const TFailureWords& row : FailureWordsTable()) {
        // A null failure text marks a row for any failure. It becomes "" because a std::string
        // cannot be built from null, and so two general rows with one code still collide, while a
        // general and a specific row may share it.
        const std::string sFailure = row.sFailure ? row.sFailure : "";
        // The second member of insert's result is false when the pair was already there.
        EXPECT_TRUE(keys.insert({sFailure, row.iCode}).second) << sFailure << " " << row.iCode;
        const QString sWords = QString::fromUtf8(row.sWords);
        // Words are whole sentences, so each ends with a full stop.
        EXPECT_TRUE(sWords.endsWith(QLatin1Char('.'))) << row.sWords;
        // No row stands behind another that always wins before it.
        const char* sProbe = row.sFailure ? row.sFailure : "Could not do anything";
        // Looks the row up as a log line would. A general row is probed with a failure text of no
        // command, so that no specific row answers in its place. If an earlier row took the match,
        // its words would come back instead of this row's.
        EXPECT_EQ(FailureWords(FailureText(sProbe, row.iCode)), sWords) << row.sWords;
    }
}

// Goes from complete log lines to the words. The last loop feeds texts without a readable code at
// their end: letters or nothing in the parentheses, a missing closing one, and 99999999999, which
// does not fit the 32 bits of a code. Each must give an empty text.
TEST(FailureWords, TheCasesAnAdministratorMeets)
{
    // The codes are written as the Linux numbers a log shows, so 110 is ETIMEDOUT and 113 is
    // EHOSTUNREACH. One number can need different words: 3 is "No such process" after a kill and
    // "No such session" after a logoff.
    struct Case {
        const char* sName;
        QString sText; // as the log line holds it
        // A part of the expected words, enough to tell the case; the rest of the sentence may be
        // reworded without touching the test.
        const char* sWords;
    } const cases[] = {
        {"name not found", "SRV9 -  Could not open connection to server (6)", "name was not found"},
        {"authentication failed", "SRV9 -  Could not open connection to server (13)",
         "Authentication failed"},
        {"invalid name", "a b -  Could not open connection to server (22)",
         "Invalid computer name"},
        {"timed out", "SRV9 -  Could not open connection to server (110)", "Timed out"},
        {"refused", "SRV9 -  Could not open connection to server (111)", "Refused"},
        {"no route", "SRV9 -  Could not open connection to server (113)", "Unreachable"},
        {"no network", "SRV9 -  Could not open connection to server (101)", "Unreachable"},
        {"unknown host key", "SRV9 -  Could not open connection to server (126)",
         "Unknown host key: connect once with ssh to trust it."},
        {"changed host key", "SRV9 -  Could not open connection to server (129)",
         "Changed host key"},
        {"not permitted", "SRV9 -  Could not kill process (1)", "Not permitted"},
        {"no such process", "SRV9 -  Could not kill process (3)", "No such process"},
        {"no such session", "SRV9 -  Could not logoff session (3)", "No such session"},
        {"no terminal", "SRV9 -  Could not send message (6)", "No terminal in the session"},
        {"no message tool", "SRV9 -  Could not send message (123)",
         "No message tool on the server"},
        {"own connection", "SRV9 -  Could not disconnect session (35)",
         "the tool's own connection"},
        {"lost mid-run", "SRV9 -  Could not kill process (104)", "The connection was lost."},
        {"no sudo", "SRV9 -  Could not kill process (65)", "no sudo on the server"},
        {"sudo refuses", "SRV9 -  Could not logoff session (95)",
         "Not allowed by the server's sudo rules"},
        {"wrong sudo password", "SRV9 -  Could not send message (52)", "Wrong sudo password"},
        {"sudo needs a password", "SRV9 -  Could not disconnect session (61)",
         "asks for a password"},
        {"not authorised by polkit", "LocalHost -  Could not kill process (128)",
         "Not authorised by polkit"},
        {"polkit dialog cancelled", "LocalHost -  Could not logoff session (125)",
         "Authentication cancelled"},
        {"no polkit", "LocalHost -  Could not send message (65)", "polkit is not available"},
        {"a code the table lacks", "SRV9 -  Could not kill process (28)",
         "No space left on device."},
    };
    // The last case has no row: 28 falls back to the system's own text for the error, closed with
    // a full stop like the table's sentences.
    for (const Case& c : cases)
        EXPECT_TRUE(FailureWords(c.sText).contains(QString::fromUtf8(c.sWords)))
            << c.sName << ": " << FailureWords(c.sText).toStdString();
    // Failures without a code get no second line.
    for (const char* sText : {" ERROR: Unknown action", " ERROR: Out of memory",
                              "ERROR: The plug-in call failed for S: boom", "x (abc)", "x ()",
                              "x (99999999999)", "", "SRV9 - Could not kill process (3"})
        EXPECT_TRUE(FailureWords(QString::fromUtf8(sText)).isEmpty()) << sText;
}

// What a status entry about a host key offers, and the words for what the
// check and the trust found: a changed key is named by its place on record
// and never turned into a question.

#include "session/HostKeyOffer.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The offer hangs on the code at the very end of the entry, 126 for an unknown key and 129 for a
// changed one, whatever failure text stands before it. The computer is what comes before the first
// " - ": the line of a run holds a second one before its failure, and still gives "SRV1".
TEST(HostKeyOffer, EntriesThatOffer)
{
    // A matching code is not enough. LocalHost is not reached by ssh and has no host key to offer,
    // an empty name leaves nothing to ask, and a name starting with "-" would be read by ssh as an
    // option.
    struct {
        const char* Name;
        const char* Message;
        THostKeyOfferKind Kind;
        // Empty whenever the kind is None, so a caller never gets a computer without an offer.
        const char* Computer;
    } const cases[] = {
        {"unknown", "SRVNEW -  Could not open connection to server (126)",
         THostKeyOfferKind::Unknown, "SRVNEW"},
        {"changed", "SRVCHANGED -  Could not open connection to server (129)",
         THostKeyOfferKind::Changed, "SRVCHANGED"},
        {"uri-and-user", "ssh://root@srv:2222 -  Could not list (126)", THostKeyOfferKind::Unknown,
         "ssh://root@srv:2222"},
        {"command-line-of-a-run", "SRV1 - Kill Process 4242 (job) - Could not kill process (126)",
         THostKeyOfferKind::Unknown, "SRV1"},
        {"other-failure", "SRV1 -  Could not open connection to server (13)",
         THostKeyOfferKind::None, ""},
        {"no-code", "SRV1 - Operation Complete", THostKeyOfferKind::None, ""},
        {"code-not-at-end", "SRV1 -  (126) Could not open", THostKeyOfferKind::None, ""},
        {"local-computer", "LocalHost -  Could not open connection to server (126)",
         THostKeyOfferKind::None, ""},
        {"option-as-name", "-oProxyCommand=x -  Could not open connection to server (126)",
         THostKeyOfferKind::None, ""},
        {"no-computer", " -  Could not open connection to server (126)", THostKeyOfferKind::None,
         ""},
        // Our own lines about a key carry no code: they offer nothing again.
        {"our-changed-line", "SRVCHANGED - Changed host key: the key on record is in /k, line 3.",
         THostKeyOfferKind::None, ""},
    };
    for (const auto& c : cases) {
        const THostKeyOffer offer = HostKeyOfferFor(QString::fromUtf8(c.Message));
        EXPECT_EQ(offer.Kind, c.Kind) << c.Name;
        EXPECT_EQ(offer.sComputer, QString::fromUtf8(c.Computer)) << c.Name;
    }
    // The words beside the offer. The ones for a changed key must say that it is not trusted from
    // here, and None has no words, so nothing is shown.
    EXPECT_TRUE(HostKeyOfferWords(THostKeyOfferKind::Unknown).contains("fingerprint"));
    EXPECT_TRUE(HostKeyOfferWords(THostKeyOfferKind::Changed).contains("never trusted"));
    EXPECT_TRUE(HostKeyOfferWords(THostKeyOfferKind::None).isEmpty());
}

// Takes the outcomes of a check one by one. Changed, known and failed each become a log line with
// a short message and longer words; only an unknown key becomes a question.
TEST(HostKeyOffer, WordsForWhatTheCheckFound)
{
    THostKeyCheck changed;
    changed.State = THostKeyCheck::TState::Changed;
    changed.File = "/root/.ssh/known_hosts";
    // File and Line are the place of the old key. Both must reach the words, since the
    // administrator has to find that entry by hand.
    changed.Line = 3;
    changed.NewFingerprint = "SHA256:GDNhSOF0Jjy11sInUmtShdeignNns/cG7kMQKsraAm8";
    THostKeyLogLine line = HostKeyCheckLine(QStringLiteral("SRV5"), changed);
    // A changed key is logged as an error, although the check itself ran through.
    EXPECT_TRUE(line.bError);
    EXPECT_EQ(line.sMessage, "SRV5 - Changed host key: never trusted from here");
    EXPECT_TRUE(line.sWords.startsWith("The key on record is in /root/.ssh/known_hosts, line 3;"))
        << line.sWords.toStdString();
    // The new fingerprint is shown in full, so that it can be compared with the one the server's
    // administrator knows.
    EXPECT_TRUE(line.sWords.contains(QString::fromStdString(changed.NewFingerprint)));
    // Still an entry that offers nothing, so it cannot lead to a question.
    EXPECT_EQ(HostKeyOfferFor(line.sMessage).Kind, THostKeyOfferKind::None);

    // Only the file is cleared and Line stays 3: a missing file name alone decides that no place
    // is given, and a line number without its file must not be shown.
    changed.File.clear();
    line = HostKeyCheckLine(QStringLiteral("SRV5"), changed);
    EXPECT_TRUE(line.bError);
    EXPECT_TRUE(line.sWords.contains("did not say where")) << line.sWords.toStdString();

    // The key is on record by now, so nothing is wrong and the entry just tells the user to
    // refresh.
    THostKeyCheck known;
    known.State = THostKeyCheck::TState::Known;
    line = HostKeyCheckLine(QStringLiteral("SRV5"), known);
    EXPECT_FALSE(line.bError);
    EXPECT_TRUE(line.sWords.contains("Refresh")) << line.sWords.toStdString();

    // State keeps its default here; the error code makes the line. Its words begin like those for
    // a refused connection in a listing.
    THostKeyCheck failed;
    failed.Error = ECONNREFUSED;
    line = HostKeyCheckLine(QStringLiteral("SRV5"), failed);
    EXPECT_TRUE(line.bError);
    EXPECT_EQ(line.sMessage, "SRV5 - Host key not read");
    EXPECT_TRUE(line.sWords.startsWith("Refused")) << line.sWords.toStdString();

    // Fingerprint holds the whole line to show, not the bare hash. The question sets it apart with
    // a blank line before and after.
    THostKeyCheck unknown;
    unknown.State = THostKeyCheck::TState::Unknown;
    unknown.Fingerprint = "ED25519 key fingerprint is SHA256:abc";
    EXPECT_TRUE(HostKeyQuestion(QStringLiteral("SRV5"), unknown)
                    .contains("\n\nED25519 key fingerprint is SHA256:abc\n\n"));
}

// The line written after the user agreed. An error of 0 means that the key was added; any other
// code here gives the same short message and leaves the reason to the words.
TEST(HostKeyOffer, WordsForTheTrust)
{
    // The check the user was asked about. Its fingerprint is repeated in the success line, so the
    // log records which key was accepted.
    THostKeyCheck unknown;
    unknown.State = THostKeyCheck::TState::Unknown;
    unknown.Fingerprint = "ED25519 key fingerprint is SHA256:abc";
    // EKEYREJECTED, ENOENT and EINVAL have a meaning of their own in this step: another key turned
    // up since the question, there is no known_hosts file to write, or the name is unusable.
    // EHOSTUNREACH keeps the common word for it.
    struct {
        const char* Name;
        int Error;
        const char* Message;
        const char* Says;
    } const cases[] = {
        {"trusted", 0, "SRV5 - Host key trusted",
         "ED25519 key fingerprint is SHA256:abc, added to /root/.ssh/known_hosts. Refresh"},
        {"changed-in-between", EKEYREJECTED, "SRV5 - Host key not trusted", "nothing was added"},
        {"no-file", ENOENT, "SRV5 - Host key not trusted", "no known_hosts file of your own"},
        {"unreachable", EHOSTUNREACH, "SRV5 - Host key not trusted", "Unreachable"},
        {"bad-name", EINVAL, "SRV5 - Host key not trusted", "not one ssh would take"},
    };
    for (const auto& c : cases) {
        // The path is the file the key went into; the success line names it after the fingerprint.
        const THostKeyLogLine line = HostKeyTrustLine(QStringLiteral("SRV5"), unknown, c.Error,
                                                      QStringLiteral("/root/.ssh/known_hosts"));
        EXPECT_EQ(line.bError, c.Error != 0) << c.Name;
        EXPECT_EQ(line.sMessage, QString::fromUtf8(c.Message)) << c.Name;
        EXPECT_TRUE(line.sWords.contains(QString::fromUtf8(c.Says)))
            << c.Name << ": " << line.sWords.toStdString();
    }
}

} // namespace

// The polkit helper's request grammar both ways, its answer line, and what a
// finished pkexec run means.

#include "ts/elevate/ElevatedRequest.h"
#include "ts/elevate/PolkitElevation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using ts::TElevatedRequest;
using ts::TElevatedVerb;

// Writes a request that must be valid. It uses EXPECT because ASSERT returns without a value and
// cannot stand in a function that returns a string; after a failure the caller still gets the
// text, and its own comparison fails as well.
std::string Format(const TElevatedRequest& Request)
{
    std::string text;
    int error = 0;
    EXPECT_TRUE(ts::FormatElevatedRequest(Request, text, error)) << error;
    return text;
}

// The exact bytes of a kill request: fields in a fixed order, one blank after each name, and a
// line end after every line, the last included.
const char kKill[] = "tessaline-elevate 1\nverb kill\npid 4711\nsession 3\nend\n";
// A text field gives its length in bytes, then the bytes as they are, then a line end that is not
// counted. The message is 5 bytes long: a, line feed, b, escape and bell.
const char kMessage[] = "tessaline-elevate 1\nverb message\nsession 3\ntitle 2\nHi\n"
                        "message 5\na\nb\x1b\x07\nend\n";

// The literal is split after the NUL because an octal escape takes up to three digits: "\011"
// would be a tab. Its length must come from sizeof, since the NUL would end a plain C string at
// "pid 47".
const char kNulInPid[] = "tessaline-elevate 1\nverb kill\npid 47\0"
                         "11\nsession 3\nend\n";

// The first two requests are compared with fixed bytes, so a change made alike in writer and
// reader is still noticed; all of them then make the round trip.
TEST(ElevatedRequest, EveryVerbGoesOutAsTheGrammarSaysAndComesBackWhole)
{
    const TElevatedRequest kill{TElevatedVerb::Kill, 4711, 3, {}, {}};
    EXPECT_EQ(Format(kill), kKill);
    const TElevatedRequest message{TElevatedVerb::Message, 0, 3, "Hi", "a\nb\x1b\x07"};
    EXPECT_EQ(Format(message), kMessage);
    // The rows sit on the edges of the grammar: empty texts, texts of exactly the greatest length,
    // the highest pid (2147483647) and the highest session (4294967294, one below the refused
    // unset value). The 13-byte message holds a NUL and a line "end", so a reader that looked for
    // the end instead of counting bytes would stop inside it.
    const TElevatedRequest cases[] = {
        kill,
        message,
        {TElevatedVerb::Message, 0, 0, "", ""},
        {TElevatedVerb::Message, 0, 9, "T\nitle", std::string("with\0nul\nend\n", 13)},
        {TElevatedVerb::Message, 0, 9, std::string(ts::kMaxElevatedTitleBytes, 't'),
         std::string(ts::kMaxElevatedMessageBytes, 'm')},
        {TElevatedVerb::Disconnect, 0, 2147483647, {}, {}},
        // Sessions without an audit id: logind's "c7", an xrdp desktop.
        {TElevatedVerb::Logoff, 0, 0xC0000007u, {}, {}},
        {TElevatedVerb::Kill, 4711, 0xD00004D2u, {}, {}},
        {TElevatedVerb::Disconnect, 0, 4294967294u, {}, {}},
        {TElevatedVerb::Logoff, 0, 12, {}, {}},
        {TElevatedVerb::Kill, 2147483647, 0, {}, {}},
    };
    for (const TElevatedRequest& request : cases) {
        // The rows have no names, so the verb tells in a failure message which kind of request
        // went wrong.
        SCOPED_TRACE(ts::ElevatedVerbName(request.Verb));
        TElevatedRequest parsed;
        // Zero means success here; a refusal is an errno value. ASSERT stops before the fields of
        // an unparsed request are compared.
        ASSERT_EQ(ts::ParseElevatedRequest(Format(request), parsed), 0) << Format(request);
        EXPECT_EQ(parsed.Verb, request.Verb);
        EXPECT_EQ(parsed.ProcessId, request.ProcessId);
        EXPECT_EQ(parsed.SessionId, request.SessionId);
        EXPECT_EQ(parsed.Title, request.Title);
        EXPECT_EQ(parsed.Message, request.Message);
    }
}

// The writer keeps the same limits as the reader: one byte over either one gives EMSGSIZE, and
// nothing is written.
TEST(ElevatedRequest, TextsLongerThanTheGrammarAllowsAreNotWritten)
{
    std::string text = "untouched";
    int error = 0;
    EXPECT_FALSE(ts::FormatElevatedRequest(
        {TElevatedVerb::Message, 0, 1, std::string(ts::kMaxElevatedTitleBytes + 1, 't'), ""}, text,
        error));
    EXPECT_EQ(error, EMSGSIZE);
    EXPECT_FALSE(ts::FormatElevatedRequest(
        {TElevatedVerb::Message, 0, 1, "", std::string(ts::kMaxElevatedMessageBytes + 1, 'm')},
        text, error));
    // Checked once after both calls, so neither may have touched the text.
    EXPECT_EQ(text, "untouched");
}

// Each row breaks a request in one place, and the reader must refuse it whole instead of repairing
// or skipping anything.
TEST(ElevatedRequest, AnythingButOneWholeRequestIsRefused)
{
    // The length given in "text-over-its-limit" agrees with the text that follows it, so the row
    // can fail by the limit alone and not by a wrong count.
    const std::string longTitle = std::to_string(ts::kMaxElevatedTitleBytes + 1);
    // EINVAL stands for a malformed request and EMSGSIZE for one that is too long. The 2^32 rows
    // catch a number cut to 32 bits: 4294967296 would become 0, which is a valid session.
    // "request-over-the-limit" starts with a good request and goes on like "garbage-after-end",
    // yet must give EMSGSIZE, so size is judged before content.
    const struct {
        const char* Name;
        std::string Text;
        int Error;
    } cases[] = {
        {"empty", "", EINVAL},
        {"grammar-line-missing", "verb kill\npid 4711\nsession 3\nend\n", EINVAL},
        {"other-version", "tessaline-elevate 2\nverb kill\npid 4711\nsession 3\nend\n", EINVAL},
        {"unknown-verb", "tessaline-elevate 1\nverb shutdown\nsession 3\nend\n", EINVAL},
        {"verb-in-capitals", "tessaline-elevate 1\nverb KILL\npid 4711\nsession 3\nend\n", EINVAL},
        {"negative-pid", "tessaline-elevate 1\nverb kill\npid -1\nsession 3\nend\n", EINVAL},
        {"pid-zero", "tessaline-elevate 1\nverb kill\npid 0\nsession 3\nend\n", EINVAL},
        {"pid-2^31", "tessaline-elevate 1\nverb kill\npid 2147483648\nsession 3\nend\n", EINVAL},
        {"pid-2^32", "tessaline-elevate 1\nverb kill\npid 4294967296\nsession 3\nend\n", EINVAL},
        {"pid-leading-zero", "tessaline-elevate 1\nverb kill\npid 04711\nsession 3\nend\n", EINVAL},
        {"pid-plus-sign", "tessaline-elevate 1\nverb kill\npid +4711\nsession 3\nend\n", EINVAL},
        {"pid-two-blanks", "tessaline-elevate 1\nverb kill\npid  4711\nsession 3\nend\n", EINVAL},
        {"pid-trailing-blank", "tessaline-elevate 1\nverb kill\npid 4711 \nsession 3\nend\n",
         EINVAL},
        {"pid-option", "tessaline-elevate 1\nverb kill\npid --all\nsession 3\nend\n", EINVAL},
        {"pid-with-nul", std::string(kNulInPid, sizeof(kNulInPid) - 1), EINVAL},
        {"session-negative", "tessaline-elevate 1\nverb logoff\nsession -1\nend\n", EINVAL},
        {"session-2^32", "tessaline-elevate 1\nverb logoff\nsession 4294967296\nend\n", EINVAL},
        {"session-unset", "tessaline-elevate 1\nverb logoff\nsession 4294967295\nend\n", EINVAL},
        {"pid-missing", "tessaline-elevate 1\nverb kill\nsession 3\nend\n", EINVAL},
        {"session-missing", "tessaline-elevate 1\nverb kill\npid 4711\nend\n", EINVAL},
        {"end-missing", "tessaline-elevate 1\nverb kill\npid 4711\nsession 3\n", EINVAL},
        {"last-line-end-missing", "tessaline-elevate 1\nverb kill\npid 4711\nsession 3\nend",
         EINVAL},
        {"crlf-line-ends", "tessaline-elevate 1\r\nverb kill\r\npid 4711\r\nsession 3\r\nend\r\n",
         EINVAL},
        {"garbage-after-end", std::string(kKill) + "verb kill\n", EINVAL},
        {"field-twice", "tessaline-elevate 1\nverb kill\npid 4711\npid 4712\nsession 3\nend\n",
         EINVAL},
        {"fields-swapped", "tessaline-elevate 1\nverb kill\nsession 3\npid 4711\nend\n", EINVAL},
        {"pid-for-a-session-verb",
         "tessaline-elevate 1\nverb disconnect\npid 4711\nsession 3\nend\n", EINVAL},
        {"title-for-kill", "tessaline-elevate 1\nverb kill\npid 4711\nsession 3\ntitle 0\n\nend\n",
         EINVAL},
        {"unknown-field", "tessaline-elevate 1\nverb logoff\nsession 3\nuser root\nend\n", EINVAL},
        {"message-missing", "tessaline-elevate 1\nverb message\nsession 3\ntitle 2\nHi\nend\n",
         EINVAL},
        {"text-shorter-than-its-length",
         "tessaline-elevate 1\nverb message\nsession 3\ntitle 9\nHi\nmessage 0\n\nend\n", EINVAL},
        {"text-longer-than-its-length",
         "tessaline-elevate 1\nverb message\nsession 3\ntitle 1\nHi\nmessage 0\n\nend\n", EINVAL},
        {"text-length-negative",
         "tessaline-elevate 1\nverb message\nsession 3\ntitle -2\nHi\nmessage 0\n\nend\n", EINVAL},
        {"text-over-its-limit",
         "tessaline-elevate 1\nverb message\nsession 3\ntitle " + longTitle + "\n" +
             std::string(ts::kMaxElevatedTitleBytes + 1, 't') + "\nmessage 0\n\nend\n",
         EMSGSIZE},
        {"request-over-the-limit",
         std::string(kKill) + std::string(ts::kMaxElevatedRequestBytes, 'x'), EMSGSIZE},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that the checks below can tell a request left alone from one filled
        // in part: a reader that stored "verb kill" before it met the bad pid would lose the
        // Logoff set here.
        TElevatedRequest request{TElevatedVerb::Logoff, 1, 1, "keep", "keep"};
        EXPECT_EQ(ts::ParseElevatedRequest(c.Text, request), c.Error) << c.Name;
        EXPECT_EQ(request.Verb, TElevatedVerb::Logoff) << c.Name;
        EXPECT_EQ(request.Title, "keep") << c.Name;
    }
}

// Zero has one spelling, "done"; any other code is "failed" and the number.
TEST(ElevatedAnswer, OneLineOfDoneOrTheCode)
{
    EXPECT_EQ(ts::FormatElevatedAnswer(0), "done\n");
    EXPECT_EQ(ts::FormatElevatedAnswer(3), "failed 3\n");
    // Includes 4294967295, the largest code 32 bits can hold; one more is among the refused texts
    // below.
    for (uint32_t code : {0u, 1u, 3u, 4294967295u}) {
        uint32_t parsed = 12345;
        EXPECT_TRUE(ts::ParseElevatedAnswer(ts::FormatElevatedAnswer(code), parsed));
        EXPECT_EQ(parsed, code);
    }
    // Close to right but refused: a missing or second line end, a second answer, two blanks,
    // capitals, and "failed 0", which would contradict itself.
    for (const char* text :
         {"", "done", "done\n\n", "done\nfailed 3\n", "failed 0\n", "failed -1\n", "failed 3",
          "failed  3\n", "failed 4294967296\n", "failed\n", "ok\n", "DONE\n"}) {
        // None of the texts spells 12345, so finding it afterwards shows that a refused answer
        // leaves the code alone.
        uint32_t parsed = 12345;
        EXPECT_FALSE(ts::ParseElevatedAnswer(text, parsed)) << text;
        EXPECT_EQ(parsed, 12345u) << text;
    }
}

// The result is drawn from how the run ended, its exit code, the answer on its output and, for
// 127, the words on its error output.
TEST(ElevationResult, WhatAFinishedPkexecRunMeans)
{
    // Builds a run that ended by itself. The three runs below leave bExited unset, as they never
    // started, ran out of time or died by a signal.
    auto exited = [](int Code, std::string Out, std::string Err) {
        sshlink::TProcessResult run;
        run.bExited = true;
        run.ExitCode = Code;
        run.Out = std::move(Out);
        run.Err = std::move(Err);
        return run;
    };
    sshlink::TProcessResult notStarted;
    // ENOENT for pkexec itself must become kPolkitUnavailable; the caller sees ENOENT only when
    // pkexec ran and could not find the helper.
    notStarted.SpawnError = ENOENT;
    sshlink::TProcessResult timedOut;
    timedOut.bTimedOut = true;
    sshlink::TProcessResult killed;
    killed.Signal = 9;
    // Exit code 127 covers several failures, so its rows differ in the error text alone, and 127
    // without any known words counts as not authorised. A helper's "failed 3" passes on its own
    // code, which is ESRCH. Exit code 0 is not enough for success: output with anything after
    // "done" gives EIO, as garbage does.
    const struct {
        const char* Name;
        sshlink::TProcessResult Run;
        uint32_t Code;
    } cases[] = {
        {"done", exited(0, "done\n", ""), 0},
        {"helper-refused", exited(1, "failed 3\n", ""), ESRCH},
        {"dialog-dismissed",
         exited(126, "", "Error executing command as another user: Request dismissed\n"),
         ts::kPolkitCancelled},
        {"not-authorised",
         exited(127, "",
                "Error executing command as another user: Not authorized\n\nThis "
                "incident has been reported.\n"),
         ts::kPolkitNotAuthorised},
        {"no-agent-to-ask",
         exited(127, "",
                "Error executing command as another user: No authentication agent found.\n"),
         ts::kPolkitNotAuthorised},
        {"refused-in-other-words", exited(127, "", ""), ts::kPolkitNotAuthorised},
        {"no-system-bus",
         exited(127, "",
                "Error getting authority: Error initializing authority: Could not "
                "connect: No such file or directory\n"),
         ts::kPolkitUnavailable},
        {"no-daemon",
         exited(127, "",
                "Error checking for authorization com.corvanta.tessaline.manage-sessions: "
                "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown\n"),
         ts::kPolkitUnavailable},
        {"not-setuid", exited(127, "", "pkexec must be setuid root\n"), ts::kPolkitUnavailable},
        {"helper-missing",
         exited(127, "", "Cannot run program /x/helper: No such file or directory\n"), ENOENT},
        {"no-pkexec", notStarted, ts::kPolkitUnavailable},
        {"timed-out", timedOut, ETIMEDOUT},
        {"helper-killed", killed, EIO},
        {"helper-answered-garbage", exited(1, "oops\n", ""), EIO},
        {"answer-with-a-tail", exited(0, "done\nmore\n", ""), EIO},
    };
    // EXPECT lets the remaining rows run after a failure, so one run shows every outcome that is
    // mapped wrongly.
    for (const auto& c : cases)
        EXPECT_EQ(ts::ElevationResult(c.Run), c.Code) << c.Name;
}

} // namespace

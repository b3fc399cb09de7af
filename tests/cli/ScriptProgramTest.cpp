// The program as a script runs it: no display, the listing on standard
// output, a status line per answer on standard error, and the exit status.
// Against this computer, with a process the test starts itself.
#include "LarkspanRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
using TRun = TLarkspanRun;

// A process of this test's own, named so that no other is: a copy of sleep.
class ScriptProgram : public ::testing::Test {
protected:
    // Makes a process that a search finds alone: a copy of sleep whose file name carries this
    // test's pid. Six letters and at most seven digits give 13 characters, within the 15 that
    // Linux keeps of a process name.
    void SetUp() override
    {
        ASSERT_TRUE(oFolder.isValid());
        sName = QStringLiteral("tslcli%1").arg(::getpid());
        const QString sCopy = oFolder.filePath(sName);
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), sCopy));
        oSleeper.start(sCopy, {QStringLiteral("600")});
        ASSERT_TRUE(oSleeper.waitForStarted());
        // processId is 0 until the process runs, so the pid is read after waitForStarted.
        sPid = QString::number(oSleeper.processId());
    }
    // Runs after the kill test too, where the sleeper has already ended and both calls do nothing.
    // Otherwise the wait collects the process before its folder is removed.
    void TearDown() override
    {
        oSleeper.kill();
        oSleeper.waitForFinished();
    }
    QTemporaryDir oFolder;
    QProcess oSleeper;
    QString sName;
    QString sPid;
};
} // namespace

TEST(ScriptProgramAlone, HelpAndVersionInTheUsualForm)
{
    const TRun help = Larkspan({QStringLiteral("--help")});
    EXPECT_EQ(help.iExit, 0);
    // Searching backwards from position 0 can match at the start alone, so this tests how the
    // output begins.
    EXPECT_EQ(help.sOut.rfind("Usage: larkspan [options]\n", 0), 0u) << help.sOut;
    EXPECT_NE(help.sOut.find("--password-stdin"), std::string::npos);
    EXPECT_EQ(help.sErr, "");
    const TRun version = Larkspan({QStringLiteral("--version")});
    EXPECT_EQ(version.iExit, 0);
    EXPECT_EQ(version.sOut, "larkspan " TESSALINE_VERSION "\n");
}

TEST(ScriptProgramAlone, UsageErrorsExitWithTwoAndSayWhy)
{
    struct TCase {
        QStringList Arguments;
        const char* sWhy;
    };
    const TCase cases[] = {
        {{"--list"}, "larkspan: Missing value after '--list'."},
        {{"--list", "LocalHost", "--password", "secret"}, "--password-stdin"},
        {{"--list", "LocalHost", "--logoff", "LocalHost:2"}, "one kind of work"},
        {{"--kill", "LocalHost"}, "COMPUTER:PID"},
        {{"--list", "LocalHost", "--view", "nope"}, "no view is called 'nope'"},
        {{"--bogus"}, "Unknown option 'bogus'"},
        // No text for the message: nothing is sent.
        {{"--message", "LocalHost:1"}, "no message text"},
        {{"--list", "LocalHost", "--password-stdin"}, "no password on standard input"},
    };
    // Each run must end with 2, point to --help and leave standard output empty. The search for
    // secret is there for the case whose password stands among the arguments: the error text may
    // not repeat it.
    for (const TCase& c : cases) {
        const TRun run = Larkspan(c.Arguments);
        EXPECT_EQ(run.iExit, 2) << c.Arguments.join(' ').toStdString();
        EXPECT_NE(run.sErr.find(c.sWhy), std::string::npos) << run.sErr;
        EXPECT_NE(run.sErr.find("Try 'larkspan --help'"), std::string::npos) << run.sErr;
        EXPECT_EQ(run.sOut, "");
        EXPECT_EQ(run.sErr.find("secret"), std::string::npos);
    }
}

// What asks for the window where there is no display: words and 2, never
// the abort of a Qt that cannot open a display.
TEST(ScriptProgramAlone, TheWindowWithoutADisplayExitsWithTwoAndSaysWhy)
{
    struct TCase {
        QStringList Arguments;
        const char* sWhy;
    };
    // The first four have a fault in their arguments and are refused for it, although the display
    // is missing too. The last two are valid, so they get as far as the question of the display.
    const TCase cases[] = {
        {{"SRV1"}, "larkspan: unexpected argument 'SRV1'"},
        {{"-list", "SRV1"}, "unknown option '-list'"},
        {{"-style"}, "missing value after '-style'"},
        {{"-platform", "offscreen", "SRV1"}, "unexpected argument 'SRV1'"},
        {{}, "no display for the window"},
        {{"-style", "fusion"}, "no display for the window"},
    };
    for (const TCase& c : cases) {
        const TRun run = Larkspan(c.Arguments);
        EXPECT_EQ(run.iExit, 2) << c.Arguments.join(' ').toStdString() << "\n" << run.sErr;
        EXPECT_NE(run.sErr.find(c.sWhy), std::string::npos) << run.sErr;
        EXPECT_NE(run.sErr.find("Try 'larkspan --help'"), std::string::npos) << run.sErr;
        EXPECT_EQ(run.sOut, "");
    }
}

// The view is chosen by its title here and by its short name in the tests below; both are
// accepted.
TEST_F(ScriptProgram, ListsThisComputerInTheChosenViewAndSearch)
{
    const TRun run = Larkspan(
        {"--list", "LocalHost", "--view", "Process View; Group By Server", "--search", sName});
    EXPECT_EQ(run.iExit, 0) << run.sErr;
    EXPECT_EQ(run.sErr, "LocalHost - Operation Complete\n");
    // What follows the dash depends on who runs the test, so it is left open. Two newlines mean
    // one server line and one process line, which shows that the search found the sleeper alone.
    const std::string sExpected = "LocalHost\n  " + sName.toStdString() + " - ";
    EXPECT_EQ(run.sOut.rfind(sExpected, 0), 0u) << run.sOut;
    EXPECT_EQ(std::count(run.sOut.begin(), run.sOut.end(), '\n'), 2) << run.sOut;
}

TEST_F(ScriptProgram, CsvCarriesTheProcessIdOfEachEntry)
{
    const TRun run = Larkspan({"--list", "localhost", "--format", "csv", "--view",
                               "processes-by-name", "--search", sName});
    EXPECT_EQ(run.iExit, 0) << run.sErr;
    const QStringList lines = QString::fromStdString(run.sOut).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.sOut;
    EXPECT_EQ(lines[0], QStringLiteral("COMPUTER,PROCESS_NAME,PROCESS_ID,SESSION_ID,USER_NAME,"
                                       "KIND,STATE,CLIENT,LOGON_TIME,IDLE,CPU,MEMORY,OWNER"));
    // A process view has the OWNER column, hence 13 fields. The plain split works as long as no
    // value contains a comma, and the count would show one that does.
    const QStringList fields = lines[1].split(u',');
    ASSERT_EQ(fields.size(), 13) << run.sOut;
    EXPECT_EQ(fields[0], QStringLiteral("localhost"));
    EXPECT_EQ(fields[1], sName);
    EXPECT_EQ(fields[2], sPid);
}

TEST_F(ScriptProgram, AFailingComputerExitsWithOneAndSaysWhyInWords)
{
    // One argument names two computers; the blank after the comma is dropped, the one inside the
    // second name is kept. One failure among them is enough for exit status 1.
    const TRun run = Larkspan(
        {"--list", "LocalHost, bad name", "--view", "processes-by-server", "--search", sName});
    EXPECT_EQ(run.iExit, 1);
    // The computers that answered are listed all the same.
    EXPECT_EQ(run.sOut.rfind("LocalHost\n  " + sName.toStdString(), 0), 0u) << run.sOut;
    EXPECT_NE(run.sErr.find("LocalHost - Operation Complete\n"), std::string::npos) << run.sErr;
    EXPECT_NE(run.sErr.find("bad name - Could not open connection to server (22) - Invalid "
                            "computer name"),
              std::string::npos)
        << run.sErr;
}

TEST_F(ScriptProgram, KillEndsTheProcessAndAGoneOneFails)
{
    const TRun run = Larkspan({"--kill", "LocalHost:" + sPid});
    EXPECT_EQ(run.iExit, 0) << run.sErr;
    EXPECT_EQ(run.sErr, "LocalHost - Operation Complete\n");
    EXPECT_EQ(run.sOut, "");
    // The sleeper is a child of this test, so its pid stays taken until the test collects it.
    // Without this wait the second kill could still find the dead process. An end by signal is
    // what QProcess calls CrashExit.
    ASSERT_TRUE(oSleeper.waitForFinished(10000));
    EXPECT_EQ(oSleeper.exitStatus(), QProcess::CrashExit);

    const TRun again = Larkspan({"--kill", "LocalHost:" + sPid});
    EXPECT_EQ(again.iExit, 1);
    EXPECT_EQ(again.sErr.rfind("LocalHost - Could not kill process (3)", 0), 0u) << again.sErr;
}

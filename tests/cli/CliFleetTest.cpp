// The program as a script runs it, against the ssh test fleet: a password
// from standard input, a computer that fails, a message to a terminal and a
// kill on a server. Runs as the fleet's client user (tests/fleet/README.md).
#include "Fleet.h"
#include "LarkspanRun.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {
tslssh::TFleet gFleet;

// A command on SRV1 through ssh with the client's own key; -tt gives it a
// terminal, whose output the test reads.
class TRemote {
public:
    TRemote(const QString& sCommand, bool bTerminal)
    {
        oSsh.setProcessChannelMode(QProcess::MergedChannels);
        oSsh.start(QStringLiteral("ssh"),
                   {bTerminal ? QStringLiteral("-tt") : QStringLiteral("-T"),
                    QStringLiteral("-oBatchMode=yes"), QStringLiteral("-oControlPath=none"),
                    QStringLiteral("--"), QStringLiteral("SRV1"), sCommand});
    }
    ~TRemote()
    {
        oSsh.kill();
        oSsh.waitForFinished();
    }
    // Reads until sText has come, for up to 20 seconds.
    bool Wait(const QString& sText)
    {
        for (int i = 0; i < 200 && !sOutput.contains(sText); ++i) {
            oSsh.waitForReadyRead(100);
            sOutput += QString::fromUtf8(oSsh.readAll());
        }
        return sOutput.contains(sText);
    }
    QString Word(int i) const { return sOutput.simplified().section(u' ', i, i); }
    bool Ended() { return oSsh.waitForFinished(20000); }
    QString sOutput;

private:
    QProcess oSsh;
};

class CliFleet : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gFleet.Load())
            GTEST_SKIP() << "runs inside the ssh test fleet only";
    }
};

bool Has(const std::string& sText, const std::string& sPart)
{
    return sText.find(sPart) != std::string::npos;
}
} // namespace

TEST_F(CliFleet, ThePasswordFromStandardInputReachesTheMaster)
{
    const std::string sAccepted = "Accepted password for " + gFleet.User1;
    const size_t iBefore = gFleet.CountInLog(sAccepted);
    const TLarkspanRun run = Larkspan({"--list", "SRV1,SRV2", "--format", "csv", "--user",
                                       QString::fromStdString(gFleet.User1), "--password-stdin"},
                                      QByteArray::fromStdString(gFleet.Password1 + "\n"));
    EXPECT_EQ(run.iExit, 0) << run.sErr;
    EXPECT_TRUE(Has(run.sErr, "SRV1 - Operation Complete\n")) << run.sErr;
    EXPECT_TRUE(Has(run.sErr, "SRV2 - Operation Complete\n")) << run.sErr;
    EXPECT_TRUE(Has(run.sOut, "\nSRV1,")) << run.sOut;
    EXPECT_TRUE(Has(run.sOut, "\nSRV2,")) << run.sOut;
    // One master per server, each logged on with the password.
    EXPECT_GE(gFleet.CountInLog(sAccepted), iBefore + 2);
}

TEST_F(CliFleet, AWrongPasswordAndAClosedServerFailInWords)
{
    const TLarkspanRun wrong = Larkspan(
        {"--list", "SRV1", "--user", QString::fromStdString(gFleet.User1), "--password-stdin"},
        "not the password\n");
    EXPECT_EQ(wrong.iExit, 1);
    EXPECT_EQ(wrong.sOut, "");
    EXPECT_EQ(wrong.sErr, "SRV1 - Could not open connection to server (13) - Authentication "
                          "failed: the user name, password or key was not accepted.\n");

    const TLarkspanRun closed = Larkspan({"--list", "SRV1,SRVCLOSED"});
    EXPECT_EQ(closed.iExit, 1);
    EXPECT_EQ(closed.sOut.rfind("SRV1\n", 0), 0u) << closed.sOut;
    EXPECT_TRUE(Has(closed.sErr, "SRV1 - Operation Complete\n")) << closed.sErr;
    EXPECT_TRUE(Has(closed.sErr, "SRVCLOSED - Could not open connection to server (111) - "
                                 "Refused: nothing accepts ssh connections there.\n"))
        << closed.sErr;
}

TEST_F(CliFleet, AMessageFromStandardInputReachesTheSessionsTerminal)
{
    TRemote terminal(QStringLiteral("echo $(cat /proc/self/sessionid) ready; exec cat"), true);
    ASSERT_TRUE(terminal.Wait(QStringLiteral("ready"))) << terminal.sOutput.toStdString();
    const QString sSession = terminal.Word(0);
    const TLarkspanRun run =
        Larkspan({"--message", "SRV1:" + sSession, "--title", "Maintenance $(id)"},
                 "Back in five minutes\nsecond line\n");
    EXPECT_EQ(run.iExit, 0) << run.sErr;
    EXPECT_EQ(run.sErr, "SRV1 - Operation Complete\n");
    EXPECT_TRUE(terminal.Wait(QStringLiteral("second line"))) << terminal.sOutput.toStdString();
    EXPECT_TRUE(terminal.sOutput.contains(QStringLiteral("Maintenance $(id)")));
    EXPECT_TRUE(terminal.sOutput.contains(QStringLiteral("Back in five minutes")));
}

TEST_F(CliFleet, KillEndsAProcessOnTheServerThatTheListingShowed)
{
    TRemote sleeper(QStringLiteral("echo $$ started; exec sleep 600"), false);
    ASSERT_TRUE(sleeper.Wait(QStringLiteral("started")));
    const QString sPid = sleeper.Word(0);
    const TLarkspanRun listed = Larkspan({"--list", "SRV1", "--format", "csv", "--view",
                                          "processes-by-server", "--search", "sleep"});
    EXPECT_EQ(listed.iExit, 0) << listed.sErr;
    EXPECT_TRUE(Has(listed.sOut, "SRV1,sleep," + sPid.toStdString() + ",")) << listed.sOut;

    const TLarkspanRun run = Larkspan({"--kill", "SRV1:" + sPid});
    EXPECT_EQ(run.iExit, 0) << run.sErr;
    EXPECT_EQ(run.sErr, "SRV1 - Operation Complete\n");
    EXPECT_TRUE(sleeper.Ended());
}

namespace {
// True once process Pid of this machine (the fleet's servers are this
// machine) has ended: gone, or a zombie that nobody reaped yet.
bool Gone(const QString& sPid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(sPid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

QString Out(const TLarkspanRun& Run) { return QString::fromStdString(Run.sOut); }

// Waits up to 10 seconds for Done.
template <typename TDone>
bool Eventually(TDone Done)
{
    for (int i = 0; i < 100; ++i) {
        if (Done())
            return true;
        QThread::msleep(100);
    }
    return Done();
}
} // namespace

// The chore of a terminal server's administrator: log off every session
// left behind disconnected, and only those. Two logins whose connections
// ended with a process left running (setsid) beside one that is connected;
// a dry run names the two on each server and does nothing, a longer
// --disconnected-over chooses neither, the log-off ends both and leaves the
// connected one be.
TEST_F(CliFleet, LogsOffTheDisconnectedSessionsOnlyAfterADryRun)
{
    const QString sClient = QString::fromStdString(gFleet.Client);
    TRemote active(QStringLiteral("echo $(cat /proc/self/sessionid) $$ ready; exec cat"), true);
    ASSERT_TRUE(active.Wait(QStringLiteral("ready"))) << active.sOutput.toStdString();
    const QString sActiveSession = active.Word(0), sActiveShell = active.Word(1);
    QStringList sessions, sleepers;
    for (int i = 0; i < 2; ++i) {
        TRemote left(QStringLiteral("setsid sleep 300 </dev/null >/dev/null 2>&1 & "
                                    "echo $(cat /proc/self/sessionid) $! ready"),
                     false);
        ASSERT_TRUE(left.Wait(QStringLiteral("ready"))) << left.sOutput.toStdString();
        sessions << left.Word(0);
        sleepers << left.Word(1);
        ASSERT_TRUE(left.Ended());
    }
    const QStringList choose = {QStringLiteral("--state"), QStringLiteral("disconnected"),
                                QStringLiteral("--session-user"), sClient};
    // The session counts as disconnected once its sshd has gone.
    TLarkspanRun dry;
    const auto names = [&](const QString& sServer, const QString& sSession) {
        return Out(dry).contains(sServer + u':' + sSession + u' ' + sClient +
                                 " - ssh, disconnected");
    };
    ASSERT_TRUE(Eventually([&] {
        dry = Larkspan(QStringList{QStringLiteral("--logoff"), QStringLiteral("SRV1,SRV2")} +
                       choose + QStringList{QStringLiteral("--dry-run")});
        return names(QStringLiteral("SRV1"), sessions[0]) &&
               names(QStringLiteral("SRV1"), sessions[1]);
    })) << dry.sOut
        << dry.sErr;
    EXPECT_EQ(dry.iExit, 0) << dry.sErr;
    for (const QString& sSession : sessions)
        EXPECT_TRUE(names(QStringLiteral("SRV2"), sSession)) << dry.sOut;
    EXPECT_FALSE(Out(dry).contains(u':' + sActiveSession + u' ')) << dry.sOut;
    EXPECT_TRUE(Has(dry.sErr, "; nothing was done\n")) << dry.sErr;
    for (const QString& sPid : sleepers)
        EXPECT_FALSE(Gone(sPid)) << "a dry run acts on nothing";

    const TLarkspanRun older =
        Larkspan(QStringList{QStringLiteral("--logoff"), QStringLiteral("SRV1")} + choose +
                 QStringList{QStringLiteral("--disconnected-over"), QStringLiteral("1h"),
                             QStringLiteral("--dry-run")});
    EXPECT_EQ(older.iExit, 0) << older.sErr;
    for (const QString& sSession : sessions)
        EXPECT_FALSE(Out(older).contains(u':' + sSession + u' ')) << older.sOut;

    // SRV1 and SRV2 are one machine: the sessions go once.
    const TLarkspanRun run =
        Larkspan(QStringList{QStringLiteral("--logoff"), QStringLiteral("SRV1")} + choose);
    EXPECT_EQ(run.iExit, 0) << run.sErr;
    EXPECT_TRUE(Has(run.sErr, "SRV1 - ")) << run.sErr;
    for (const QString& sPid : sleepers)
        EXPECT_TRUE(Eventually([&] { return Gone(sPid); })) << "sleeper " << sPid.toStdString();
    EXPECT_FALSE(Gone(sActiveShell)) << "the connected session stays";
    const TLarkspanRun after = Larkspan({QStringLiteral("--list"), QStringLiteral("SRV1"),
                                         QStringLiteral("--session-user"), sClient});
    EXPECT_TRUE(Out(after).contains(QStringLiteral("Session ID: ") + sActiveSession + u','))
        << after.sOut;
}

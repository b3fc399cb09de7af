// The program as a script runs it, against the ssh test fleet: a password
// from standard input, a computer that fails, a message to a terminal and a
// kill on a server. Runs as the fleet's client user (tests/fleet/README.md).
#include "Fleet.h"
#include "LarkspanRun.h"

#include <QProcess>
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

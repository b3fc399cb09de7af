// The session screen against the test fleet's sshd: listings of two remote
// servers with a test user's password, a wrong password, and "Close" during a
// listing. Runs as the fleet's client user (tests/fleet/README.md).
#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "Fleet.h"
#include "FleetMasters.h"
#include "PluginExecuteUnit.h"
#include "ScreensFixture.h"
#include "sshlink/ControlPath.h"
#include "sshlink/SshMux.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <csignal>
#include <map>
#include <sys/stat.h>

namespace {
tslssh::TFleet gFleet;

class ScreensFleetTest : public ScreensFixture {
protected:
    void SetUp() override
    {
        if (!gFleet.Load())
            GTEST_SKIP() << "runs inside the ssh test fleet only";
        ScreensFixture::SetUp();
        StartProgram();
    }
    void Start(const QString& sNames, const std::string& sUser, const std::string& sPassword)
    {
        Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")->SetText(sNames);
        Child<QLineEdit>(ComputerSelectionFrame, "UsernameEdit")
            ->setText(QString::fromStdString(sUser));
        Child<QLineEdit>(ComputerSelectionFrame, "PasswordEdit")
            ->setText(QString::fromStdString(sPassword));
        QTest::mouseClick(Child<QPushButton>(ComputerSelectionFrame, "StartButton"),
                          Qt::LeftButton);
    }
    bool WaitIdle()
    {
        return WaitFor(
            [this] { return Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled(); },
            60000);
    }
};

// The socket of the master for Computer and the remote account User (the
// first test user's, as most tests log in).
std::string Socket(const char* Computer, const std::string& User = gFleet.User1)
{
    return sshlink::ControlSocketPath(sshlink::ControlDirectory(), Computer, User);
}

// No master of ours for Computer: neither in the process list nor at its socket.
bool NoMasterFor(const char* Computer, std::chrono::milliseconds Timeout = std::chrono::seconds(5))
{
    struct stat st {};
    return tslssh::MastersGone(Socket(Computer), Timeout) &&
           ::lstat(Socket(Computer).c_str(), &st) != 0;
}

// The program in a process of its own (ProgramChild.cpp) as the
// administrator runs it: it lists Computers with the first test user's
// password as soon as it starts.
class TProgramChild {
public:
    TProgramChild(const QString& sComputers, int iIdleSeconds)
    {
        oProcess.setProgram(QStringLiteral(PROGRAM_CHILD));
        oProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        oProcess.start();
        bStarted = oProcess.waitForStarted(10000);
        Send(sComputers.toStdString());
        Send(gFleet.User1);
        Send(gFleet.Password1);
        Send(std::to_string(iIdleSeconds));
    }
    ~TProgramChild()
    {
        if (oProcess.state() != QProcess::NotRunning) {
            oProcess.kill();
            oProcess.waitForFinished(10000);
        }
    }
    void Send(const std::string& sLine)
    {
        oProcess.write((sLine + "\n").c_str());
        oProcess.waitForBytesWritten(5000);
    }
    // Until the program reports its listing done.
    bool WaitListed()
    {
        while (bStarted && !sOutput.contains("listed\n")) {
            if (!oProcess.waitForReadyRead(60000))
                return false;
            sOutput += QString::fromUtf8(oProcess.readAllStandardOutput());
        }
        sOutput.remove(0, sOutput.indexOf("listed\n") + 7);
        return bStarted;
    }
    void Signal(int iSignal) { ::kill(pid_t(oProcess.processId()), iSignal); }
    // The program ended by itself, in order: exit status 0.
    bool EndedInOrder()
    {
        return oProcess.waitForFinished(30000) && oProcess.exitStatus() == QProcess::NormalExit &&
               oProcess.exitCode() == 0;
    }
    bool Ended() { return oProcess.waitForFinished(10000); }

private:
    QProcess oProcess;
    QString sOutput;
    bool bStarted = false;
};
} // namespace

// Refreshes, by hand and automatic, ride on the master of the first
// listing: one login for all of them. "Close" ends it.
TEST_F(ScreensFleetTest, RefreshesWithAPasswordReuseOneMaster)
{
    const std::string login = "Accepted password for " + gFleet.User1 + " ";
    const size_t before = gFleet.CountInLog(login);
    Start(QStringLiteral("SRV1"), gFleet.User1, gFleet.Password1);
    ASSERT_TRUE(WaitIdle());
    const std::vector<pid_t> masters = tslssh::MastersNaming(Socket("SRV1"));
    ASSERT_EQ(masters.size(), 1u);
    QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "RefreshButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ExecuteFrame->DoAutoRefresh();
    ASSERT_TRUE(WaitFor(
        [this] { return !Child<TPluginExecute>(ExecuteFrame, "AutoRefreshExecute")->Running(); },
        60000));
    EXPECT_EQ(ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView")),
              QStringList{"SRV1 - Operation Complete"});
    EXPECT_GT(
        ColumnValues(Child<TReportView>(ExecuteFrame, "ReportView"), "COMPUTER").count("SRV1"), 0);
    EXPECT_EQ(gFleet.CountInLogReaching(login, before + 1), before + 1)
        << "one login for three listings";
    EXPECT_EQ(tslssh::MastersNaming(Socket("SRV1")), masters);

    QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "CloseButton"), Qt::LeftButton);
    EXPECT_TRUE(NoMasterFor("SRV1"));
}

// Another account for the same computer is a new login on a master of its
// own; the first account's stays, and serves it again without a login.
TEST_F(ScreensFleetTest, EachAccountLogsInOnAMasterOfItsOwn)
{
    const struct {
        std::string User, Password;
        bool bNewLogin;
    } logins[] = {{gFleet.User1, gFleet.Password1, true},
                  {gFleet.User2, gFleet.Password2, true},
                  {gFleet.User1, gFleet.Password1, false}};
    std::map<std::string, std::vector<pid_t>> before;
    for (const auto& l : logins) {
        const std::string login = "Accepted password for " + l.User + " ";
        const size_t count = gFleet.CountInLog(login);
        Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")
            ->SetText(QStringLiteral("SRV2"));
        Child<QLineEdit>(ComputerSelectionFrame, "UsernameEdit")
            ->setText(QString::fromStdString(l.User));
        Child<QLineEdit>(ComputerSelectionFrame, "PasswordEdit")
            ->setText(QString::fromStdString(l.Password));
        ExecuteFrame->RefreshList(true);
        ASSERT_TRUE(WaitIdle());
        const size_t expected = count + (l.bNewLogin ? 1 : 0);
        EXPECT_EQ(gFleet.CountInLogReaching(login, expected), expected) << l.User;
        const std::vector<pid_t> masters = tslssh::MastersNaming(Socket("SRV2", l.User));
        ASSERT_EQ(masters.size(), 1u) << l.User;
        EXPECT_EQ(masters == before[l.User], !l.bNewLogin) << l.User;
        before[l.User] = masters;
    }
    EXPECT_EQ(tslssh::MastersNaming(Socket("SRV2", gFleet.User2)), before[gFleet.User2]);
}

// However the program is told to end, it ends its masters before it goes.
TEST_F(ScreensFleetTest, NoMasterOutlivesTheProgramsEnd)
{
    const struct {
        const char* Name;
        std::function<void(TProgramChild&)> End;
    } ends[] = {
        {"Exit", [](TProgramChild& p) { p.Send("exit"); }},
        {"the close box", [](TProgramChild& p) { p.Send("close"); }},
        {"SIGTERM", [](TProgramChild& p) { p.Signal(SIGTERM); }},
        {"SIGINT", [](TProgramChild& p) { p.Signal(SIGINT); }},
    };
    for (const auto& e : ends) {
        TProgramChild program(QStringLiteral("SRV1, SRV2"), 0);
        ASSERT_TRUE(program.WaitListed()) << e.Name;
        program.Send("refresh");
        ASSERT_TRUE(program.WaitListed()) << e.Name;
        ASSERT_EQ(tslssh::MastersNaming(Socket("SRV1")).size(), 1u) << e.Name;
        ASSERT_EQ(tslssh::MastersNaming(Socket("SRV2")).size(), 1u) << e.Name;
        e.End(program);
        EXPECT_TRUE(program.EndedInOrder()) << e.Name;
        // Well within the idle time-out of five minutes: ended, not left to time out.
        EXPECT_TRUE(NoMasterFor("SRV1")) << e.Name;
        EXPECT_TRUE(NoMasterFor("SRV2")) << e.Name;
    }
}

// Killed, the program can end nothing: its masters end by themselves once
// idle for the idle time-out (here a short one), not later.
TEST_F(ScreensFleetTest, AKilledProgramsMastersEndAfterTheIdleTimeOut)
{
    constexpr auto idle = std::chrono::seconds(3);
    TProgramChild program(QStringLiteral("SRV1"), int(idle.count()));
    ASSERT_TRUE(program.WaitListed());
    const auto listed = std::chrono::steady_clock::now();
    program.Signal(SIGKILL);
    ASSERT_TRUE(program.Ended());
    EXPECT_EQ(tslssh::MastersNaming(Socket("SRV1")).size(), 1u) << "ended by the kill itself";
    EXPECT_TRUE(NoMasterFor("SRV1", idle + std::chrono::seconds(5)));
    // The idle time counts from the end of the listing's channel, which
    // comes some time before the program says it listed (under the
    // sanitizers a second and more).
    EXPECT_GE(std::chrono::steady_clock::now() - listed, idle - std::chrono::seconds(2));
}

TEST_F(ScreensFleetTest, TwoServersWithAPasswordAreListedBoth)
{
    Start(QStringLiteral("SRV1, SRV2"), gFleet.User1, gFleet.Password1);
    ASSERT_TRUE(WaitIdle());
    QStringList log = ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView"));
    log.sort();
    EXPECT_EQ(log, (QStringList{"SRV1 - Operation Complete", "SRV2 - Operation Complete"}));
    const QStringList computers =
        ColumnValues(Child<TReportView>(ExecuteFrame, "ReportView"), "COMPUTER");
    EXPECT_GT(computers.count(QStringLiteral("SRV1")), 0);
    EXPECT_GT(computers.count(QStringLiteral("SRV2")), 0);
    EXPECT_EQ(computers.count(QStringLiteral("SRV1")) + computers.count(QStringLiteral("SRV2")),
              computers.size());
}

TEST_F(ScreensFleetTest, AWrongPasswordGivesErrorLinesNotAHang)
{
    // Without a working master the plug-in goes on with the client's own keys:
    // SRVNOKEY is the server that does not take them, SRVCLOSED answers nothing.
    Start(QStringLiteral("SRVNOKEY, SRVCLOSED"), gFleet.User1, "not the password");
    ASSERT_TRUE(WaitIdle());
    const QStringList log = ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView"));
    ASSERT_EQ(log.size(), 2);
    for (const QString& sLine : log)
        EXPECT_FALSE(sLine.endsWith(QStringLiteral("Operation Complete")));
    EXPECT_EQ(ColumnValues(Child<TReportView>(ExecuteFrame, "LogReportView"), "ERROR"),
              (QStringList{"TRUE", "TRUE"}));
    EXPECT_EQ(Child<TReportView>(ExecuteFrame, "ReportView")->DataCount(), 0);
}

TEST_F(ScreensFleetTest, CloseDuringAListingStopsEveryFurtherEvent)
{
    Start(QStringLiteral("SRV1, SRV2"), gFleet.User1, gFleet.Password1);
    QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "CloseButton"), Qt::LeftButton);
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ComputerSelectionFrame));
    // Longer than a listing of both takes: nothing of it may arrive.
    QTest::qWait(4000);
    EXPECT_TRUE(ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView")).isEmpty());
    EXPECT_EQ(Child<TReportView>(ExecuteFrame, "ReportView")->DataCount(), 0);
    EXPECT_TRUE(Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled());
}

// Each way a connection fails, as ssh reports it for real, gets its own
// plain words below the plug-in's text.
TEST_F(ScreensFleetTest, EachConnectionFailureIsLoggedInPlainWords)
{
    Start(QStringLiteral("SRVNEW, SRVCHANGED, SRVCLOSED, tslssh-nohost.invalid, SRVNOKEY"), "", "");
    ASSERT_TRUE(WaitIdle());
    const QStringList messages =
        ColumnValues(Child<TReportView>(ExecuteFrame, "LogReportView"), "MESSAGE");
    const QStringList reasons =
        ColumnValues(Child<TReportView>(ExecuteFrame, "LogReportView"), "REASON");
    ASSERT_EQ(messages.size(), 5);
    const std::map<std::string, std::string> expected = {
        {"SRVNEW -  Could not open connection to server (126)",
         "Unknown host key: press Return or double-click here to see its fingerprint and trust "
         "it."},
        {"SRVCHANGED -  Could not open connection to server (129)",
         "Changed host key: the server's key is not the one on record, and it is never trusted "
         "from here. Press Return or double-click here to see which known_hosts line holds the "
         "old one."},
        {"SRVCLOSED -  Could not open connection to server (111)",
         "Refused: nothing accepts ssh connections there."},
        {"tslssh-nohost.invalid -  Could not open connection to server (6)",
         "The computer's name was not found."},
        {"SRVNOKEY -  Could not open connection to server (13)",
         "Authentication failed: the user name, password or key was not accepted."},
    };
    std::map<std::string, std::string> logged;
    for (qsizetype i = 0; i < messages.size(); ++i)
        logged[messages[i].toStdString()] = reasons[i].toStdString();
    EXPECT_EQ(logged, expected);
}

namespace {

// The one log entry whose message starts with sComputer, opened with Return
// as the administrator would: the search leaves it alone on top.
void OpenLogEntry(TExecuteFrame* Frame, const QString& sComputer)
{
    auto* search = Child<TCaptionEdit>(Frame, "LogSearchEdit");
    search->SetText(sComputer + QStringLiteral(" -  Could not"));
    auto* log = Child<TReportView>(Frame, "LogReportView");
    log->SetActivePosition(0);
    log->setFocus();
    log->repaint();
    QTest::keyClick(log, Qt::Key_Return);
    search->SetText(QString());
}

// The fingerprint `ssh-keygen -lf` prints for the fleet's host key.
QString KeygenFingerprint()
{
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-lf"), QString::fromStdString(gFleet.State + "/host_key.pub")});
    keygen.waitForFinished();
    return QString::fromUtf8(keygen.readAllStandardOutput()).section(QLatin1Char(' '), 1, 1);
}

} // namespace

// Opening the entries of a changed and of an unknown key: the changed one
// is named by its known_hosts line and offers nothing; the unknown one asks,
// with the server's fingerprint, and a "Cancel" writes nothing.
TEST_F(ScreensFleetTest, HostKeyEntriesShowTheKeyAndNeverTrustAChangedOne)
{
    Start(QStringLiteral("SRVNEW, SRVCHANGED"), "", "");
    ASSERT_TRUE(WaitIdle());
    auto* log = Child<TReportView>(ExecuteFrame, "LogReportView");
    const QByteArray before = [] {
        QFile file(QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    OpenLogEntry(ExecuteFrame, QStringLiteral("SRVCHANGED"));
    ASSERT_TRUE(WaitFor([&] { return ColumnValues(log, "MESSAGE").size() == 3; }, 30000));
    EXPECT_EQ(ColumnValues(log, "MESSAGE").last(),
              QStringLiteral("SRVCHANGED - Changed host key: never trusted from here"));
    const QString sWords = ColumnValues(log, "REASON").last();
    EXPECT_TRUE(sWords.contains(QStringLiteral("/.ssh/known_hosts, line 3;")))
        << sWords.toStdString();
    EXPECT_TRUE(sWords.contains(KeygenFingerprint())) << sWords.toStdString();
    EXPECT_EQ(ExecuteFrame->findChild<QMessageBox*>(QStringLiteral("HostKeyBox")), nullptr);

    OpenLogEntry(ExecuteFrame, QStringLiteral("SRVNEW"));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            box = ExecuteFrame->findChild<QMessageBox*>(QStringLiteral("HostKeyBox"));
            return box != nullptr && box->isVisible();
        },
        30000));
    EXPECT_TRUE(
        box->text().contains(QStringLiteral("ED25519 key fingerprint is ") + KeygenFingerprint()))
        << box->text().toStdString();
    // Return does not trust: it is "Cancel" that has it.
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(WaitFor(
        [&] {
            return ExecuteFrame->findChild<QMessageBox*>(QStringLiteral("HostKeyBox")) == nullptr;
        },
        5000));
    QFile file(QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(ColumnValues(log, "MESSAGE").size(), 3);
}

// The session screen against the test fleet's sshd: listings of two remote
// servers with a test user's password, a wrong password, and "Close" during a
// listing. Runs as the fleet's client user (tests/fleet/README.md).
#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "Fleet.h"
#include "ScreensFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>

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
        ComputerSelectionFrame->ComputerEdit->SetText(sNames);
        ComputerSelectionFrame->UsernameEdit->setText(QString::fromStdString(sUser));
        ComputerSelectionFrame->PasswordEdit->setText(QString::fromStdString(sPassword));
        QTest::mouseClick(ComputerSelectionFrame->StartButton, Qt::LeftButton);
    }
    bool WaitIdle()
    {
        return WaitFor([this] { return ExecuteFrame->RefreshButton->isEnabled(); }, 60000);
    }
};
} // namespace

TEST_F(ScreensFleetTest, TwoServersWithAPasswordAreListedBoth)
{
    Start(QStringLiteral("SRV1, SRV2"), gFleet.User1, gFleet.Password1);
    ASSERT_TRUE(WaitIdle());
    QStringList log = ShownTitles(ExecuteFrame->LogReportView);
    log.sort();
    EXPECT_EQ(log, (QStringList{"SRV1 - Operation Complete", "SRV2 - Operation Complete"}));
    const QStringList computers = ColumnValues(ExecuteFrame->ReportView, "COMPUTER");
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
    const QStringList log = ShownTitles(ExecuteFrame->LogReportView);
    ASSERT_EQ(log.size(), 2);
    for (const QString& sLine : log)
        EXPECT_FALSE(sLine.endsWith(QStringLiteral("Operation Complete")));
    EXPECT_EQ(ColumnValues(ExecuteFrame->LogReportView, "ERROR"), (QStringList{"TRUE", "TRUE"}));
    EXPECT_EQ(ExecuteFrame->ReportView->DataCount(), 0);
}

TEST_F(ScreensFleetTest, CloseDuringAListingStopsEveryFurtherEvent)
{
    Start(QStringLiteral("SRV1, SRV2"), gFleet.User1, gFleet.Password1);
    QTest::mouseClick(ExecuteFrame->CloseButton, Qt::LeftButton);
    EXPECT_EQ(poForm->CurrentFrame, static_cast<QWidget*>(ComputerSelectionFrame));
    // Longer than a listing of both takes: nothing of it may arrive.
    QTest::qWait(4000);
    EXPECT_TRUE(ShownTitles(ExecuteFrame->LogReportView).isEmpty());
    EXPECT_EQ(ExecuteFrame->ReportView->DataCount(), 0);
    EXPECT_TRUE(ExecuteFrame->RefreshButton->isEnabled());
}

// Each way a connection fails, as ssh reports it for real, gets its own
// plain words below the plug-in's text.
TEST_F(ScreensFleetTest, EachConnectionFailureIsLoggedInPlainWords)
{
    Start(QStringLiteral("SRVNEW, SRVCHANGED, SRVCLOSED, tslssh-nohost.invalid, SRVNOKEY"), "", "");
    ASSERT_TRUE(WaitIdle());
    const QStringList messages = ColumnValues(ExecuteFrame->LogReportView, "MESSAGE");
    const QStringList reasons = ColumnValues(ExecuteFrame->LogReportView, "REASON");
    ASSERT_EQ(messages.size(), 5);
    const std::map<std::string, std::string> expected = {
        {"SRVNEW -  Could not open connection to server (126)",
         "Unknown host key: connect once with ssh to trust it."},
        {"SRVCHANGED -  Could not open connection to server (129)",
         "Changed host key: the server's key is not the one on record; find out why before "
         "trusting the new one."},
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

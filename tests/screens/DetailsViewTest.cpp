// The sessions' details on the session screen, against simulated servers:
// what a session entry shows, the search by state, kind and client, the
// view by state, "Tick by filter", and an automatic refresh that changes
// the figures but no entry.
#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "PluginExecuteUnit.h"
#include "SimulatedVantorFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class DetailsViewTest : public SimulatedVantorFixture {
protected:
    void SetUp() override
    {
        SimulatedVantorFixture::SetUp();
        // Besides alice's active ssh session 2 of the default server: bob's
        // xrdp desktop, disconnected for 9 hours, and carol's ssh session,
        // disconnected for an hour with a process left behind.
        AddSession("SIMA", 7, "bob", "xrdp", "disconnected", "", 9 * 3600, -1, 2);
        AddSession("SIMA", 8, "carol", "ssh", "disconnected", "192.168.5.9", 3600, 600, 1);
        StartSimulatedProgram();
        Report = Child<TReportView>(ExecuteFrame, "ReportView");
        Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")->SetText("SIMA");
        ExecuteFrame->RefreshList(true);
        ShowFrame(ExecuteFrame);
        ASSERT_TRUE(WaitIdle());
    }
    void Search(const QString& sText)
    {
        Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->SetText(sText);
    }
    TReportView* Report = nullptr;
};

} // namespace

TEST_F(DetailsViewTest, ASessionEntryShowsKindStateClientTimesAndLoad)
{
    EXPECT_EQ(ShownTitles(Report), (QStringList{"SIMA", "alice", "bob", "carol"}));
    const QStringList descriptions = ShownDescriptions(Report);
    ASSERT_EQ(descriptions.size(), 4);
    const QStringList alice = descriptions[1].split(QStringLiteral("\r\n"));
    ASSERT_EQ(alice.size(), 2) << descriptions[1].toStdString();
    EXPECT_EQ(alice[0], QStringLiteral("Session ID: 2, ssh, active, 10.0.0.2"));
    // The first listing has no interval to measure: each process's average
    // since its start.
    EXPECT_TRUE(alice[1].startsWith(QStringLiteral("logon "))) << alice[1].toStdString();
    EXPECT_TRUE(alice[1].contains(QStringLiteral(", idle 30s, CPU "))) << alice[1].toStdString();
    EXPECT_TRUE(alice[1].endsWith(QStringLiteral(" MiB"))) << alice[1].toStdString();
    EXPECT_TRUE(
        descriptions[2].startsWith(QStringLiteral("Session ID: 7, xrdp, disconnected 9h 0m")))
        << descriptions[2].toStdString();
    EXPECT_TRUE(descriptions[3].startsWith(
        QStringLiteral("Session ID: 8, ssh, disconnected 1h 0m, 192.168.5.9\r\n")))
        << descriptions[3].toStdString();

    // By user: each user's sums over every computer shown.
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(1);
    const QStringList byUser = ShownDescriptions(Report);
    ASSERT_EQ(byUser.size(), 6);
    EXPECT_TRUE(byUser[0].startsWith(QStringLiteral("1 session, CPU "))) << byUser[0].toStdString();
}

TEST_F(DetailsViewTest, TheSearchFindsStateKindAndClientWords)
{
    Search("disconnected");
    EXPECT_EQ(ShownTitles(Report), (QStringList{"SIMA", "bob", "carol"}));
    Search("XRDP");
    EXPECT_EQ(ShownTitles(Report), (QStringList{"SIMA", "bob"}));
    Search("192.168.5");
    EXPECT_EQ(ShownTitles(Report), (QStringList{"SIMA", "carol"}));
    // The process views find the processes of those sessions too.
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(2);
    Search("disconnected");
    EXPECT_EQ(ShownTitles(Report), (QStringList{"SIMA", "app", "app", "app"}));
}

TEST_F(DetailsViewTest, TheStateViewGroupsSessionsByStateThenServer)
{
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(5);
    EXPECT_EQ(ShownTitles(Report),
              (QStringList{"active", "SIMA", "alice", "disconnected", "SIMA", "bob", "carol"}));
}

TEST_F(DetailsViewTest, TickByFilterTicksTheChosenSessionsOnly)
{
    Tick(Report, 1); // alice, by hand: the filter's choice replaces it
    Child<QPushButton>(ExecuteFrame, "TickFilterButton")->click();
    auto* filter = Child<QFrame>(ExecuteFrame, "TickFilter");
    ASSERT_TRUE(filter->isVisible());
    Child<QComboBox>(filter, "StateComboBox")->setCurrentText("disconnected");
    Child<QLineEdit>(filter, "DisconnectedOverEdit")->setText("8x");
    Child<QPushButton>(filter, "TickButton")->click();
    EXPECT_TRUE(filter->isVisible()) << "a wrong value keeps the popup open";
    EXPECT_TRUE(Child<QLabel>(filter, "ErrorLabel")->text().contains("'8x'"));
    EXPECT_EQ(Report->GetSelectedCount(), 1);

    Child<QLineEdit>(filter, "DisconnectedOverEdit")->setText("8h");
    Child<QPushButton>(filter, "TickButton")->click();
    EXPECT_FALSE(filter->isVisible());
    ASSERT_EQ(Report->GetSelectedCount(), 1);
    EXPECT_EQ(Report->GetSelection(0)->ReportItem()->Value(
                  int(Report->HeaderList().indexOf("USER_NAME"))),
              QStringLiteral("bob"));
    EXPECT_TRUE(Child<QPushButton>(ExecuteFrame, "OptionExecuteButton")->isEnabled());

    // An entry the search hides is never ticked.
    Search("carol");
    Child<QLineEdit>(filter, "DisconnectedOverEdit")->clear();
    filter->findChild<QPushButton*>("TickButton")->click();
    ASSERT_EQ(Report->GetSelectedCount(), 1);
    EXPECT_EQ(Report->GetSelection(0)->ReportItem()->Value(
                  int(Report->HeaderList().indexOf("USER_NAME"))),
              QStringLiteral("carol"));
}

TEST_F(DetailsViewTest, AnAutomaticRoundChangesTheFiguresButNoEntry)
{
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(2);
    Tick(Report, 3);
    const TDisplayItem* ticked = Report->GetSelection(0);
    const QStringList before = ShownTitles(Report);
    ExecuteFrame->DoAutoRefresh();
    ASSERT_TRUE(WaitFor(
        [this] { return !Child<TPluginExecute>(ExecuteFrame, "AutoRefreshExecute")->Running(); }));
    EXPECT_EQ(ShownTitles(Report), before);
    ASSERT_EQ(Report->GetSelectedCount(), 1) << "the process entry is the same entry";
    EXPECT_EQ(Report->GetSelection(0), ticked);

    // Over the interval between the two listings each process used 1%.
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(0);
    const QString alice = ShownDescriptions(Report)[1];
    EXPECT_TRUE(alice.contains(QStringLiteral("CPU 40.0%"))) << alice.toStdString();
}

// The automatic refresh of the session screen against simulated servers:
// what a round changes in the report and the log, a busy server sitting a
// round out, and the administrator's operations coming first.
#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "PluginExecuteThreadUnit.h"
#include "PluginExecuteUnit.h"
#include "SimulatedVantorFixture.h"
#include "vantor/ActionPlugin.h"

#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cerrno>

namespace {

class AutoRefreshTest : public SimulatedVantorFixture {
protected:
    void SetUp() override
    {
        SimulatedVantorFixture::SetUp();
        StartSimulatedProgram();
    }

    // "Start" with Names typed on the start screen.
    void List(const QString& sNames)
    {
        Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")->SetText(sNames);
        ExecuteFrame->RefreshList(true);
        ShowFrame(ExecuteFrame);
        ASSERT_TRUE(WaitIdle());
    }
    // One automatic round, to its end.
    void Round()
    {
        ExecuteFrame->DoAutoRefresh();
        ASSERT_TRUE(WaitFor([this] {
            return !Child<TPluginExecute>(ExecuteFrame, "AutoRefreshExecute")->Running();
        }));
    }
    QStringList Log() const
    {
        return ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView"));
    }
    // The process ids of Computer's rows.
    QStringList Pids(const QString& sComputer) const
    {
        const QStringList computers =
            ColumnValues(Child<TReportView>(ExecuteFrame, "ReportView"), "COMPUTER");
        const QStringList pids =
            ColumnValues(Child<TReportView>(ExecuteFrame, "ReportView"), "PROCESS_ID");
        QStringList mine;
        for (qsizetype i = 0; i < computers.size(); ++i)
            if (computers[i] == sComputer)
                mine.append(pids[i]);
        return mine;
    }
    // Where the entry of process sPid of sComputer is shown; -1 when it is not.
    int PositionOf(const QString& sComputer, const QString& sPid) const
    {
        TReportView* report = Child<TReportView>(ExecuteFrame, "ReportView");
        const int iComputer = int(report->HeaderList().indexOf("COMPUTER"));
        const int iPid = int(report->HeaderList().indexOf("PROCESS_ID"));
        for (int i = 0; i < report->FilterList().size(); ++i) {
            const TReportItem* row = report->FilterList().ReverseItem(i)->ReportItem();
            if (row && row->Value(iComputer) == sComputer && row->Value(iPid) == sPid)
                return i;
        }
        return -1;
    }
};

const QString sComplete = QStringLiteral(" - Operation Complete");
const QString sRefused = QStringLiteral(" -  Could not open connection to server (111)");

TEST_F(AutoRefreshTest, ARoundReplacesEachServersRowsAndLogsOnlyChanges)
{
    List(QStringLiteral("SIMA, SIMB, SIMC"));
    const QStringList listed{"SIMA" + sComplete, "SIMB" + sComplete, "SIMC" + sComplete};
    QStringList log = Log();
    log.sort();
    ASSERT_EQ(log, listed);

    // A process ends on SIMB, SIMC stops answering.
    Remove("SIMB", 1005);
    Fail("SIMC", ECONNREFUSED);
    const int iListings = Listings();
    Round();
    EXPECT_EQ(Listings() - iListings, 2) << "SIMC has nothing to list";
    EXPECT_EQ(Pids("SIMA").size(), 40);
    EXPECT_EQ(Pids("SIMB").size(), 39);
    EXPECT_FALSE(Pids("SIMB").contains("1005"));
    EXPECT_TRUE(Pids("SIMC").isEmpty()) << "no rows that are no longer true";
    EXPECT_EQ(Log().size(), 4) << "only the change is logged";
    EXPECT_EQ(Log().last(), "SIMC" + sRefused);
    EXPECT_EQ(ColumnValues(Child<TReportView>(ExecuteFrame, "LogReportView"), "ERROR").last(),
              "TRUE");

    // Nothing changed: nothing logged.
    Round();
    EXPECT_EQ(Log().size(), 4);

    // SIMC answers again.
    Fail("SIMC", 0);
    Round();
    EXPECT_EQ(Log().size(), 5);
    EXPECT_EQ(Log().last(), "SIMC" + sComplete);
    EXPECT_EQ(Pids("SIMC").size(), 40);
    EXPECT_TRUE(Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled())
        << "a round never shows busy";
}

// A server that fails a round is shown as a manual Refresh shows it: its
// rows gone, the same words in the log.
TEST_F(AutoRefreshTest, AFailingServerLooksAsAfterAManualRefresh)
{
    List(QStringLiteral("SIMA, SIMC"));
    Fail("SIMC", ECONNREFUSED);
    Round();
    const QStringList roundLog = Log();
    const QStringList roundPids = Pids("SIMA") + Pids("SIMC");

    ExecuteFrame->RefreshList(false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Pids("SIMA") + Pids("SIMC"), roundPids);
    EXPECT_TRUE(Log().contains("SIMC" + sRefused)) << Log().join('|').toStdString();
    EXPECT_TRUE(roundLog.contains("SIMC" + sRefused)) << roundLog.join('|').toStdString();
}

// A server still busy with its listing sits the next round out, and the
// screen goes on taking what the user types meanwhile.
TEST_F(AutoRefreshTest, ABusyServerSitsTheRoundOut)
{
    List(QStringLiteral("SIMA, SIMB"));
    Gate("SIMA");
    ExecuteFrame->DoAutoRefresh();
    ASSERT_TRUE(WaitFor([this] { return Waiting() == 1; }));
    ASSERT_TRUE(WaitFor([this] {
        return Child<TPluginExecute>(ExecuteFrame, "AutoRefreshExecute")->ComputerPosition() > 1;
    }));

    const int iListings = Listings();
    Gate("SIMB"); // SIMB's next listing shows that it was asked again
    ExecuteFrame->DoAutoRefresh();
    ASSERT_TRUE(WaitFor([this] { return Waiting() == 2; }));
    EXPECT_EQ(Listings() - iListings, 1) << "SIMA was asked again while busy";

    Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->SetText(QStringLiteral("SIMB"));
    EXPECT_EQ(Child<TReportView>(ExecuteFrame, "ReportView")->SearchPattern(),
              QStringLiteral("*SIMB*"));
    const QStringList shown = ShownTitles(Child<TReportView>(ExecuteFrame, "ReportView"));
    EXPECT_TRUE(shown.contains("SIMB")) << shown.join('|').toStdString();
    EXPECT_FALSE(shown.contains("SIMA")) << shown.join('|').toStdString();

    OpenGates();
    ASSERT_TRUE(WaitFor(
        [this] { return !Child<TPluginExecute>(ExecuteFrame, "AutoRefreshExecute")->Running(); }));
    const int iAfter = Listings();
    Round();
    EXPECT_EQ(Listings() - iAfter, 2) << "both are asked once their answers are in";
}

// The administrator's command comes first: the round in flight is cancelled
// (its listing, made before the kill, would bring the process back), no
// round starts while the command runs, and the command's answer stays.
TEST_F(AutoRefreshTest, TheAdministratorsCommandComesFirst)
{
    TExecuteFrame* f = ExecuteFrame;
    List(QStringLiteral("SIMA"));
    Child<QComboBox>(f, "ViewComboBox")->setCurrentIndex(2);
    Gate("SIMA");
    f->DoAutoRefresh();
    ASSERT_TRUE(WaitFor([this] { return Waiting() == 1; })) << "the round has its snapshot";

    const int iPosition = PositionOf("SIMA", "1003");
    ASSERT_GE(iPosition, 0);
    Child<TReportView>(f, "ReportView")->findChild<QScrollBar*>()->setValue(iPosition);
    Tick(Child<TReportView>(f, "ReportView"), iPosition);
    ASSERT_EQ(Child<TReportView>(f, "ReportView")->GetSelectedCount(), 1);
    Gate("SIMA"); // the kill's own listing waits too
    f->DoKillProcess();
    EXPECT_FALSE(Child<TPluginExecute>(f, "AutoRefreshExecute")->Running())
        << "the round was not cancelled";
    ASSERT_TRUE(WaitFor([this] { return Waiting() == 2; }));
    const int iListings = Listings();
    f->DoAutoRefresh();
    EXPECT_FALSE(Child<TPluginExecute>(f, "AutoRefreshExecute")->Running())
        << "a round started during the command";

    OpenGates();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([] { return TPluginExecuteThread::LiveCount() == 0; }));
    EXPECT_EQ(Listings(), iListings);
    EXPECT_FALSE(Pids("SIMA").contains("1003")) << "the cancelled round's answer came in";
    EXPECT_EQ(Pids("SIMA").size(), 39);
    EXPECT_EQ(Log(), QStringList{"SIMA - Kill Process: 1 done"});

    // After the command, rounds go on.
    Round();
    EXPECT_EQ(Listings() - iListings, 1);
    EXPECT_EQ(Pids("SIMA").size(), 39);
}

TEST_F(AutoRefreshTest, TheChosenIntervalRunsRoundsUntilClose)
{
    TExecuteFrame* f = ExecuteFrame;
    const struct {
        int Index;
        int Milliseconds; // 0: no timer
    } choices[] = {{1, 2000}, {2, 5000}, {3, 10000}, {4, 30000}, {5, 60000}, {0, 0}};
    ASSERT_EQ(Child<QComboBox>(f, "AutoRefreshComboBox")->count(), 6);
    EXPECT_EQ(Child<QComboBox>(f, "AutoRefreshComboBox")->currentIndex(), 0) << "off at start";
    EXPECT_FALSE(Child<QTimer>(f, "AutoRefreshTimer")->isActive());
    for (const auto& c : choices) {
        Child<QComboBox>(f, "AutoRefreshComboBox")->setCurrentIndex(c.Index);
        EXPECT_EQ(Child<QTimer>(f, "AutoRefreshTimer")->isActive(), c.Milliseconds > 0) << c.Index;
        if (c.Milliseconds > 0) {
            EXPECT_EQ(Child<QTimer>(f, "AutoRefreshTimer")->interval(), c.Milliseconds) << c.Index;
        }
    }

    List(QStringLiteral("SIMA, SIMB"));
    const int iListings = Listings();
    Child<QComboBox>(f, "AutoRefreshComboBox")->setCurrentIndex(1);
    EXPECT_TRUE(WaitFor([&] { return Listings() - iListings >= 2; }, 10000))
        << "a round by the timer";

    // Closed, the screen lists nothing more until the next "Start": the
    // timer's step starts nothing.
    Child<QPushButton>(f, "CloseButton")->click();
    EXPECT_FALSE(Child<TPluginExecute>(f, "AutoRefreshExecute")->Running());
    f->DoAutoRefresh();
    EXPECT_FALSE(Child<TPluginExecute>(f, "AutoRefreshExecute")->Running());
    EXPECT_TRUE(Child<QTimer>(f, "AutoRefreshTimer")->isActive())
        << "the choice stays for the next listing";
}

} // namespace

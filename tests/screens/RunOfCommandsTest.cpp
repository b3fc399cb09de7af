// A run of commands on one computer through the session screen, against a
// simulated server: every command acts, the server makes one listing, at the
// end, and the progress text advances with every request.
#include "ExecuteFrameUnit.h"
#include "PluginExecuteUnit.h"
#include "SimulatedVantorFixture.h"
#include "session/OperationTable.h"
#include "vantor/ActionPlugin.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

const QString sComputer = QStringLiteral("SIM");

class RunOfCommandsTest : public SimulatedVantorFixture {
protected:
    void SetUp() override
    {
        SimulatedVantorFixture::SetUp();
        StartSimulatedProgram();
    }
};

} // namespace

TEST_F(RunOfCommandsTest, OneListingAtTheEndAndProgressByRequest)
{
    TExecuteFrame* f = ExecuteFrame;
    ShowFrame(f);
    f->ExecuteOperation(QStringLiteral(VANTOR_ACTION_LIST), TSessionTarget{{sComputer}, {}});
    ASSERT_TRUE(WaitIdle());
    const int iProcesses = Child<TReportView>(f, "ReportView")->DataCount();
    ASSERT_EQ(iProcesses, 40);

    // Every process of the server, ticked by its group in the process view.
    Child<QComboBox>(f, "ViewComboBox")->setCurrentIndex(2);
    Tick(Child<TReportView>(f, "ReportView"), 0);
    ASSERT_EQ(Child<TReportView>(f, "ReportView")->GetSelectedCount(), iProcesses);

    // What the screen is told, and what its status bar says after each request.
    std::vector<QString> answers;
    QStringList progress;
    TPluginExecute* e = Child<TPluginExecute>(f, "PluginExecute");
    const TPluginExecuteOnData fData = e->OnData;
    e->OnData = [&](TPluginExecute* s, const QString& a, const QString& c, const QString& d) {
        answers.push_back(d);
        fData(s, a, c, d);
    };
    const TPluginExecuteOnProgress fProgress = e->OnProgress;
    e->OnProgress = [&](TPluginExecute* s, const QString& a, const QString& c, int p, int t) {
        fProgress(s, a, c, p, t);
        progress.append(Child<QLabel>(f, "StatusLabel")->text());
    };
    const int iListingsBefore = Listings();
    f->DoKillProcess();
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(Listings() - iListingsBefore, 1);
    ASSERT_EQ(int(answers.size()), iProcesses);
    for (int i = 0; i + 1 < iProcesses; ++i)
        EXPECT_EQ(answers[size_t(i)], QStringLiteral(VANTOR_ANSWER_DONE)) << i;
    // The run's listing carries the details the screen asked for.
    EXPECT_TRUE(answers.back().startsWith(QStringLiteral(VANTOR_DETAILS_HEADER)));
    // The last listing leaves out every process the run killed.
    EXPECT_EQ(Child<TReportView>(f, "ReportView")->DataCount(), 0);
    QStringList expected;
    for (int i = 1; i <= iProcesses; ++i)
        expected.append(ProgressText(QStringLiteral(VANTOR_ACTION_KILL_PROCESS), i, iProcesses));
    EXPECT_EQ(progress.join('|').toStdString(), expected.join('|').toStdString());
    EXPECT_EQ(progress.first().toStdString(), "Kill Process - 2% Complete");
    // One log line for the computer's run, with its count.
    EXPECT_EQ(ShownTitles(Child<TReportView>(f, "LogReportView")),
              QStringList{QStringLiteral("SIM - Kill Process: 40 done")});
    EXPECT_FALSE(ColumnValues(Child<TReportView>(f, "LogReportView"), "ERROR")
                     .contains(QStringLiteral("TRUE")));
}

// The answers a run brings, as the screen takes them: the short answer
// changes no row, and a listing before a failure line still replaces them.
TEST_F(RunOfCommandsTest, ShortAnswersAndAListingBeforeAFailure)
{
    TExecuteFrame* f = ExecuteFrame;
    const QString sHeader = QStringLiteral(VANTOR_LISTING_HEADER);
    Child<TReportView>(f, "ReportView")
        ->AddData(sComputer, sHeader + "SIM,a,1,2,alice\r\nSIM,b,2,2,alice\r\n", true);
    Child<TReportView>(f, "ReportView")->RefreshFilter(true);
    TPluginExecute* e = Child<TPluginExecute>(f, "PluginExecute");
    const QString sKill = QStringLiteral(VANTOR_ACTION_KILL_PROCESS);

    // A success is counted for the run's line at its end, and logs nothing by itself.
    const int iLogLines = int(ShownTitles(Child<TReportView>(f, "LogReportView")).size());
    e->OnData(e, sKill, sComputer, QStringLiteral(VANTOR_ANSWER_DONE));
    EXPECT_EQ(Child<TReportView>(f, "ReportView")->DataCount(), 2);
    EXPECT_EQ(ShownTitles(Child<TReportView>(f, "LogReportView")).size(), iLogLines);

    e->OnData(e, sKill, sComputer,
              sHeader + "SIM,b,2,2,alice\r\nERROR: Could not kill process (1)");
    EXPECT_EQ(ColumnValues(Child<TReportView>(f, "ReportView"), "PROCESS_NAME"), QStringList{"b"});
    EXPECT_EQ(ShownTitles(Child<TReportView>(f, "LogReportView")).last(),
              QStringLiteral("SIM - Could not kill process (1)"));
    EXPECT_EQ(ColumnValues(Child<TReportView>(f, "LogReportView"), "ERROR").last(),
              QStringLiteral("TRUE"));

    // A header alone before the failure: the listing failed, the rows stay.
    e->OnData(e, sKill, sComputer, sHeader + "ERROR: Could not get process list (5)");
    EXPECT_EQ(ColumnValues(Child<TReportView>(f, "ReportView"), "PROCESS_NAME"), QStringList{"b"});
}

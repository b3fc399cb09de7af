// The words the status log shows for failure texts of the real plug-in on
// this computer, through the session screen.
#include "ExecuteFrameUnit.h"
#include "ScreensFixture.h"
#include "vantor/ActionPlugin.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>

namespace {
class FailureLogTest : public ScreensFixture {};
} // namespace

// Failure texts of the real plug-in on this computer, through the session
// screen: each log line carries the plug-in's words and the plain ones.
TEST_F(FailureLogTest, RealFailuresAreLoggedInPlainWords)
{
    StartProgram();
    ShowFrame(ExecuteFrame);
    TExecuteFrame* f = ExecuteFrame;
    struct Case {
        const char* sAction;
        int iView;
        const char* sRow;     // one row of LocalHost the command acts on
        const char* sLine;    // the failure, with the entry it was for
        const char* sSummary; // the computer's line at the run's end
        const char* sWords;
    } const cases[] = {
        {VANTOR_ACTION_KILL_PROCESS, 2, "LocalHost,ghost,2147483647,4294967290,nobody",
         "LocalHost - Kill Process 2147483647 (ghost) - Could not kill process (3)",
         "LocalHost - Kill Process: 0 done, 1 failed", "No such process: it has ended already."},
        {VANTOR_ACTION_DISCONNECT_SESSION, 0, "LocalHost,init,1,0,System",
         "LocalHost - Reset Session 0 (System) - Could not disconnect session (1)",
         "LocalHost - Reset Session: 0 done, 1 failed",
         "Not permitted: the account may not act on this process or session."},
        {VANTOR_ACTION_LOGOFF_SESSION, 0, "LocalHost,ghost,5,4294967290,nobody",
         "LocalHost - Logoff Session 4294967290 (nobody) - Could not logoff session (3)",
         "LocalHost - Logoff Session: 0 done, 1 failed",
         "No such session: it has no process left."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sAction);
        f->RefreshList(true);
        ASSERT_TRUE(WaitFor([f] { return Child<QPushButton>(f, "RefreshButton")->isEnabled(); }));
        Child<TReportView>(f, "ReportView")->ClearData();
        Child<TReportView>(f, "ReportView")
            ->AddData(QStringLiteral("LocalHost"),
                      QStringLiteral(VANTOR_LISTING_HEADER) + c.sRow + QStringLiteral("\r\n"),
                      true);
        Child<QComboBox>(f, "ViewComboBox")->setCurrentIndex(c.iView);
        Child<TReportView>(f, "ReportView")->RefreshFilter(true);
        ASSERT_EQ(ShownTitles(Child<TReportView>(f, "ReportView")).size(), 2);
        Tick(Child<TReportView>(f, "ReportView"), 1);
        ASSERT_EQ(Child<TReportView>(f, "ReportView")->GetSelectedCount(), 1);
        f->ExecuteOperation(QString::fromUtf8(c.sAction));
        ASSERT_TRUE(WaitFor([f] { return Child<QPushButton>(f, "RefreshButton")->isEnabled(); }));
        EXPECT_EQ(ShownTitles(Child<TReportView>(f, "LogReportView")),
                  (QStringList{c.sLine, c.sSummary}));
        // The log keeps its rows; the failure is the one before the count.
        const auto failure = [f](const char* sColumn) {
            const QStringList values =
                ColumnValues(Child<TReportView>(f, "LogReportView"), QString::fromUtf8(sColumn));
            return values.value(values.size() - 2);
        };
        EXPECT_EQ(failure("REASON"), QString::fromUtf8(c.sWords));
        // A failure's own picture, and a file there to show.
        const QString sPicture = failure("PICTURE");
        EXPECT_TRUE(sPicture.endsWith(QStringLiteral("/ImageList/Error.png")))
            << sPicture.toStdString();
        EXPECT_TRUE(QFileInfo(sPicture).isFile()) << sPicture.toStdString();
        EXPECT_TRUE(ShownDescriptions(Child<TReportView>(f, "LogReportView"))
                        .value(0)
                        .startsWith(QString::fromUtf8(c.sWords) + QStringLiteral("\r\n")));
    }
    // A name refused before ssh starts.
    f->ExecuteOperation(QStringLiteral(VANTOR_ACTION_LIST),
                        TSessionTarget{{QStringLiteral("bad name")}, {}});
    ASSERT_TRUE(WaitFor([f] { return Child<QPushButton>(f, "RefreshButton")->isEnabled(); }));
    EXPECT_EQ(ColumnValues(Child<TReportView>(f, "LogReportView"), "REASON").last(),
              QStringLiteral("Invalid computer name: it may not begin with \"-\" or hold blanks "
                             "or control characters."));
}

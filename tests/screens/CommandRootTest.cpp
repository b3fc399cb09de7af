// Commands end to end on a login session the test makes as root: tick,
// "Execute", and the report shows the effect from the plug-in's answer.
#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "LoginSession.h"
#include "ReportFieldUnit.h"
#include "ScreensFixture.h"
#include "SendMessageFrameUnit.h"
#include "SettingsUnit.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <unistd.h>

namespace {
// Runs the commands on real processes of a test account and checks both the report and the
// processes themselves. SetUp makes the account and lists LocalHost once. A TLoginSession made in
// a test body is newer than that listing, so it has to exist before Narrow lists again. The
// command tests then tick one entry, click OptionExecuteButton and call WaitIdle before they read
// the report, as the helpers see only what it holds at that moment.
class CommandRootTest : public ScreensFixture {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but googletest still calls TearDown.
        // poUser is then empty, and reset() on an empty pointer does nothing.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root: makes a login session and a test user";
        ScreensFixture::SetUp();
        // The commands' question is the session screen tests' own (SessionKeyboardTest).
        SaveConfirmCommands(false);
        // The process number keeps two test programs running at once from using the same account:
        // process 4321 makes tslscr4321.
        poUser = std::make_unique<TTestUser>("tslscr" + std::to_string(::getpid()));
        ASSERT_TRUE(poUser->Exists());
        sUser = QString::fromStdString(poUser->sName);
        StartProgram();
        // The text has to come before the click: StartButton is disabled while the box is empty,
        // and a disabled button ignores the mouse.
        Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")
            ->SetText(QStringLiteral("LocalHost"));
        QTest::mouseClick(Child<QPushButton>(ComputerSelectionFrame, "StartButton"),
                          Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
    }
    void TearDown() override
    {
        // The account is released last, so it is still there while the base class takes the
        // program down.
        ScreensFixture::TearDown();
        poUser.reset();
    }

    // RefreshButton is disabled while a command runs, so its being enabled again marks the end.
    // Call this after the action that starts the work; on an idle screen it returns at once.
    bool WaitIdle()
    {
        return WaitFor(
            [this] { return Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled(); });
    }
    // Shows only the test user's entries in view iView, and lists again so that
    // the report knows the sessions made since the last listing.
    void Narrow(int iView)
    {
        // The tests use view 0 to find an entry by its session number and view 2 to find one by
        // its process number.
        Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(iView);
        QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "RefreshButton"), Qt::LeftButton);
        // A fatal assertion in a helper leaves only the helper. The test is marked as failed, but
        // its body goes on after the call.
        ASSERT_TRUE(WaitIdle());
        Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->SetText(sUser);
    }
    // Ticks the shown entry whose texts hold sText and chooses option iOption.
    void TickAndChoose(const QString& sText, int iOption)
    {
        TReportView* report = Child<TReportView>(ExecuteFrame, "ReportView");
        const QStringList titles = ShownTitles(report);
        // Both lists follow the order of the shown entries, so one index fits the title, the
        // description and the position that Tick takes.
        const QStringList descriptions = ShownDescriptions(report);
        int iFound = -1;
        // The loop stops at the first entry that contains the text, so the topmost match wins; -1
        // remains if there is none.
        for (int i = 0; i < titles.size() && iFound < 0; ++i)
            if (descriptions[i].contains(sText) || titles[i].contains(sText))
                iFound = i;
        ASSERT_GE(iFound, 0) << titles.join('|').toStdString();
        Tick(report, iFound);
        ASSERT_EQ(report->GetSelectedCount(), 1);
        ASSERT_TRUE(Child<QPushButton>(ExecuteFrame, "OptionExecuteButton")->isEnabled());
        Child<QComboBox>(ExecuteFrame, "OptionComboBox")->setCurrentIndex(iOption);
    }
    // Gives one element for each row whose value is exactly sValue, so size() is a row count and
    // 12 does not match 123.
    QStringList RowsOf(const QString& sColumn, const QString& sValue)
    {
        QStringList hits;
        const QStringList values =
            ColumnValues(Child<TReportView>(ExecuteFrame, "ReportView"), sColumn);
        for (const QString& v : values)
            if (v == sValue)
                hits.append(v);
        return hits;
    }

    std::unique_ptr<TTestUser> poUser;
    QString sUser;
};
} // namespace

TEST_F(CommandRootTest, KillProcessRemovesItsRow)
{
    // Two members and the leader make three rows with this SESSION_ID. Killing one member has to
    // leave the two counted at the end.
    TLoginSession session(*poUser, 2);
    ASSERT_TRUE(session.Ready());
    Narrow(2);
    const QString sPid = QString::number(session.Members[0]);
    // Without this check, the empty result after the command could also mean that the row was
    // never listed.
    ASSERT_EQ(RowsOf("PROCESS_ID", sPid).size(), 1);
    // Tick the entry of the first member, found by its process number.
    TReportView* report = Child<TReportView>(ExecuteFrame, "ReportView");
    int iFound = -1;
    for (int i = 0; i < report->FilterList().size() && iFound < 0; ++i)
        if (FieldOf(report, report->FilterList().ReverseItem(i)->ReportItem(), "PROCESS_ID") ==
            sPid)
            iFound = i;
    ASSERT_GE(iFound, 0);
    Tick(report, iFound);
    ASSERT_EQ(report->GetSelectedCount(), 1);
    // Confirms the target before "Execute", since a wrong position would end some other process.
    ASSERT_EQ(SelectedFields(report, "PROCESS_ID"), QStringList{sPid});
    QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "OptionExecuteButton"), Qt::LeftButton);
    // Checked before WaitIdle: the command has made the screen busy, so the wait that follows
    // really waits for it.
    EXPECT_FALSE(Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(RowsOf("PROCESS_ID", sPid).isEmpty());
    // The missing row shows only what the report holds; this checks the process itself.
    EXPECT_TRUE(WaitUntilGone(session.Members[0]));
    // The leader that opened the session and the other member stay.
    EXPECT_EQ(RowsOf("SESSION_ID", QString::number(session.iSessionId)).size(), 2);
    EXPECT_EQ(RowsOf("PROCESS_ID", QString::number(session.Members[1])).size(), 1);
    // Comparing the whole list also proves that no failure was logged, as a failure adds a line of
    // its own.
    EXPECT_EQ(ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView")),
              QStringList{"LocalHost - Kill Process: 1 done"});
}

TEST_F(CommandRootTest, ResetAndLogoffEndTheSession)
{
    for (int iOption : {1, 2}) {
        SCOPED_TRACE(iOption == 1 ? "Reset Session" : "Logoff Session");
        // Each pass needs a session of its own, because the command of the pass before has ended
        // the last one.
        TLoginSession session(*poUser, 2);
        ASSERT_TRUE(session.Ready());
        Narrow(0);
        const QString sSession =
            QStringLiteral("Session ID: ") + QString::number(session.iSessionId);
        TickAndChoose(sSession, iOption);
        QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "OptionExecuteButton"), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(RowsOf("SESSION_ID", QString::number(session.iSessionId)).isEmpty());
        for (pid_t pid : session.Members)
            EXPECT_TRUE(WaitUntilGone(pid));
    }
}

TEST_F(CommandRootTest, ProcessNamesCannotForgeRowsOrFailTheListing)
{
    // A user names processes like a row of process 1 and like a failure.
    TLoginSession forged(*poUser, 1, "x,1,0,System");
    // Both sessions live until the test ends, so a single listing has to cope with both names. The
    // first name has three commas and would fall into four fields if it were split at them.
    TLoginSession failing(*poUser, 1, "ERROR:tslscr");
    ASSERT_TRUE(forged.Ready() && failing.Ready());
    Narrow(2);
    EXPECT_EQ(ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView")),
              QStringList{"LocalHost - Operation Complete"});
    TReportView* report = Child<TReportView>(ExecuteFrame, "ReportView");
    const int iName = int(report->HeaderList().indexOf(QStringLiteral("PROCESS_NAME")));
    const int iPid = int(report->HeaderList().indexOf(QStringLiteral("PROCESS_ID")));
    QStringList names;
    // Rows are picked by process number and not by name, so a damaged name shows up as a
    // difference in the comparison.
    for (int i = 0; i < report->DataCount(); ++i) {
        const QString sPid = report->DataItem(i)->Value(iPid);
        if (sPid == QString::number(forged.Members[0]) ||
            sPid == QString::number(failing.Members[0]))
            names.append(report->DataItem(i)->Value(iName));
    }
    // Sorting makes the result independent of the row order; "E" comes before "x".
    names.sort();
    EXPECT_EQ(names, (QStringList{"ERROR:tslscr", "x,1,0,System"}));
}

TEST_F(CommandRootTest, SendMessageGoesThroughTheMessageScreen)
{
    TLoginSession session(*poUser, 1);
    ASSERT_TRUE(session.Ready());
    Narrow(0);
    const QString sSession = QStringLiteral("Session ID: ") + QString::number(session.iSessionId);
    TickAndChoose(sSession, 0);
    QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "OptionExecuteButton"), Qt::LeftButton);
    // Option 0 does not run at once: the click only opens the message screen, and OKButton there
    // starts the command.
    ASSERT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(SendMessageFrame));
    EXPECT_TRUE(Child<QPlainTextEdit>(SendMessageFrame, "MessageMemo")->hasFocus());
    QTest::keyClicks(Child<QPlainTextEdit>(SendMessageFrame, "MessageMemo"),
                     QStringLiteral("Going down at six"));
    QTest::mouseClick(Child<QPushButton>(SendMessageFrame, "OKButton"), Qt::LeftButton);
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ExecuteFrame));
    EXPECT_EQ(ExecuteFrame->MainMessage(), QStringLiteral("Going down at six"));
    ASSERT_TRUE(WaitIdle());
    // The session has no terminal to write to: the plug-in says so, and the
    // rows stay as they were.
    // The failure with its session, then the computer's count.
    const QStringList log = ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView"));
    // Must hold before log[0] and log[1] are read.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("LocalHost - Send Message ") +
                                  QString::number(session.iSessionId)))
        << log[0].toStdString();
    EXPECT_EQ(log[1], QStringLiteral("LocalHost - Send Message: 0 done, 1 failed"));
    const QStringList errors =
        ColumnValues(Child<TReportView>(ExecuteFrame, "LogReportView"), "ERROR");
    // sliced() needs a start that is not negative. With three values it would start at 1 and give
    // the last two.
    ASSERT_GE(errors.size(), 2);
    EXPECT_EQ(errors.sliced(errors.size() - 2), (QStringList{"TRUE", "TRUE"}));
    // The leader and the one member.
    EXPECT_EQ(RowsOf("SESSION_ID", QString::number(session.iSessionId)).size(), 2);
}

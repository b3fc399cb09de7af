// The session screen worked from the keyboard, against simulated servers:
// Tab leaves the report for the controls around it, Refresh and Execute give
// the keyboard back to the report, a manual Refresh keeps the search, and the
// screen opens on the tab that has something to show.
#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ConfigurationFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "SimulatedVantorFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cerrno>

namespace {

class SessionKeyboardTest : public SimulatedVantorFixture {
protected:
    void SetUp() override
    {
        SimulatedVantorFixture::SetUp();
        StartSimulatedProgram();
    }
    // "Start" with sNames typed on the start screen, to the listing's end.
    void Start(const QString& sNames)
    {
        Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")->SetText(sNames);
        QTest::mouseClick(Child<QPushButton>(ComputerSelectionFrame, "StartButton"),
                          Qt::LeftButton);
        ASSERT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ExecuteFrame));
        ASSERT_TRUE(WaitIdle());
    }
    TReportView* Report() const { return Child<TReportView>(ExecuteFrame, "ReportView"); }
    // Where the window has its keyboard focus. Off screen no window manager
    // gives the window back its activation after a question box, so the
    // window's own focus is read rather than the application's.
    QString Focused() const
    {
        QWidget* w = poForm->focusWidget();
        return w ? w->objectName() : QStringLiteral("(nothing)");
    }
    // Presses a key where the keyboard is, as the window gets it.
    void Press(Qt::Key eKey, Qt::KeyboardModifiers eModifiers = Qt::NoModifier)
    {
        QWidget* w = poForm->focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, eKey, eModifiers);
    }
};

} // namespace

// The way a new administrator went: tick with Space, Tab to the options,
// Execute with Return, Refresh with Return; the keyboard never lands on
// "Close", so the next Return never drops the listing.
TEST_F(SessionKeyboardTest, TheKeyboardFinishesAnOperationAndStaysInTheReport)
{
    Start(QStringLiteral("SIMA"));
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(2); // processes by server
    ExecuteFrame->FocusReport();
    ASSERT_EQ(Focused(), "ReportView");
    Report()->repaint();
    // Down to the first process, tick it; Home and End stay in the report.
    Press(Qt::Key_Down);
    Press(Qt::Key_Space);
    Report()->repaint();
    ASSERT_EQ(Report()->GetSelectedCount(), 1);
    for (Qt::Key eKey : {Qt::Key_End, Qt::Key_Home, Qt::Key_Down, Qt::Key_Up})
        Press(eKey);
    EXPECT_EQ(Focused(), "ReportView");

    // Tab walks on through the option row and the status bar, Shift+Tab back.
    const char* forward[] = {"OptionComboBox", "OptionExecuteButton", "TickFilterButton",
                             "RefreshButton", "CloseButton"};
    for (const char* sNext : forward) {
        Press(Qt::Key_Tab);
        EXPECT_EQ(Focused(), sNext);
    }
    for (const char* sBack : {"RefreshButton", "TickFilterButton", "OptionExecuteButton",
                              "OptionComboBox", "ReportView", "ViewComboBox"}) {
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(Focused(), sBack);
    }
    // Ctrl+Tab leaves the report too, and turns no page.
    ExecuteFrame->FocusReport();
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Focused(), "OptionComboBox");
    EXPECT_EQ(Child<QTabWidget>(ExecuteFrame, "PageControl1")->currentIndex(), 0);

    // Return on Execute kills the ticked process; the keyboard is back in
    // the report, and Return there leaves the screen where it is.
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focused(), "OptionExecuteButton");
    const int iRows = Report()->DataCount();
    AnswerNextQuestion(Qt::Key_Return);
    Press(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Report()->DataCount() == iRows - 1; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Report()->DataCount(), iRows - 1);
    EXPECT_FALSE(Child<QPushButton>(ExecuteFrame, "OptionExecuteButton")->isEnabled());
    EXPECT_EQ(Focused(), "ReportView");
    Press(Qt::Key_Return);
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ExecuteFrame));

    // Refresh by Return: the keyboard comes back to the report too.
    Child<QPushButton>(ExecuteFrame, "RefreshButton")->setFocus();
    const int iListings = Listings();
    Press(Qt::Key_Return);
    EXPECT_EQ(Focused(), "ReportView");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Listings() - iListings, 1);
    EXPECT_EQ(Focused(), "ReportView");
}

// A manual Refresh keeps the search as the automatic one does: the same
// entries stay under the mouse.
TEST_F(SessionKeyboardTest, AManualRefreshKeepsTheSearch)
{
    Reset(120, 0); // names job0 to job24 beside the first 40 "job"
    Start(QStringLiteral("SIMA"));
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(2);
    Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->SetText(QStringLiteral("job1"));
    const QStringList shown = ShownTitles(Report());
    ASSERT_GT(shown.size(), 1);
    ASSERT_LT(shown.size(), 1 + 120);

    QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "RefreshButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->Text(), QStringLiteral("job1"));
    EXPECT_EQ(ShownTitles(Report()), shown);

    // "Start" begins a new session of work: an empty search.
    QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "CloseButton"), Qt::LeftButton);
    Start(QStringLiteral("SIMA"));
    EXPECT_EQ(Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->Text(), QString());
}

// The session screen opens on the main tab when a server answered and on
// the status tab when none did, whichever tab was shown when it was closed;
// the keyboard is in the report of that tab.
TEST_F(SessionKeyboardTest, TheScreenOpensOnTheTabThatHasSomethingToShow)
{
    Fail("SIMF", ECONNREFUSED);
    Fail("SIMG", EHOSTUNREACH);
    struct TCase {
        const char* sNames;
        int iTab;
        const char* sFocus;
    };
    const TCase cases[] = {
        {"SIMA", 0, "ReportView"},       {"SIMF", 1, "LogReportView"},
        {"SIMF, SIMA", 0, "ReportView"}, {"SIMF, SIMG", 1, "LogReportView"},
        {"SIMA", 0, "ReportView"},
    };
    QTabWidget* tabs = Child<QTabWidget>(ExecuteFrame, "PageControl1");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sNames);
        Start(QString::fromUtf8(c.sNames));
        EXPECT_EQ(tabs->currentIndex(), c.iTab);
        EXPECT_EQ(Focused(), c.sFocus);
        QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "CloseButton"), Qt::LeftButton);
        ASSERT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ComputerSelectionFrame));
    }

    // A manual Refresh that nobody answers shows why too; one that is
    // answered leaves the tab the administrator chose.
    Start(QStringLiteral("SIMA"));
    tabs->setCurrentIndex(1);
    QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "RefreshButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(tabs->currentIndex(), 1);
    tabs->setCurrentIndex(0);
    Fail("SIMA", ECONNREFUSED);
    QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "RefreshButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(Focused(), "LogReportView");
}

// The manual entries screen takes what is typed on arrival into its entry box.
TEST_F(SessionKeyboardTest, TheEntriesScreenOpensInItsEntryBox)
{
    QTest::mouseClick(Child<QPushButton>(poForm.get(), "ConfigurationButton"), Qt::LeftButton);
    ASSERT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ConfigurationFrame));
    EXPECT_EQ(Focused(), "ComputerEdit");
    // Then as the boxes stand: Add, the list, Remove, the question's setting, OK.
    for (const char* sNext :
         {"AddButton", "ComputerListBox", "DeleteButton", "ConfirmCheckBox", "OKButton"}) {
        Press(Qt::Key_Tab);
        EXPECT_EQ(Focused(), sNext);
    }
}

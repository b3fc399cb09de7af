// The keyboard in a real window under a real window manager (openbox on
// Xvfb), driven with xdotool as a user types and clicks: where the focus
// lands when a screen is shown, Return on a push button, Escape on the
// message screen, Delete in the manual entries, the password's "*", and the
// first keys typed at program start.
#include "CaptionEditUnit.h"
#include "ComputerFrameUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ConfigurationFrameUnit.h"
#include "DesktopInput.h"
#include "ExecuteFrameUnit.h"
#include "ScreensFixture.h"
#include "SendMessageFrameUnit.h"
#include "vantor/ActionPlugin.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using namespace DesktopInput;

class DesktopKeyboardTest : public ScreensFixture {
protected:
    // Waits until the keyboard focus is on Widget (or its focus proxy).
    static bool FocusOn(QWidget* Widget)
    {
        const bool bOn = WaitFor([Widget] { return Widget->hasFocus(); }, 5000);
        if (!bOn) {
            QWidget* w = QApplication::focusWidget();
            ADD_FAILURE() << "focus is on " << (w ? w->objectName().toStdString() : "nothing")
                          << ", not on " << Widget->objectName().toStdString();
        }
        return bOn;
    }
    bool Current(QWidget* Frame)
    {
        return WaitFor([&] { return poForm->ShownFrame() == Frame; }, 5000);
    }
};

} // namespace

TEST_F(DesktopKeyboardTest, FocusFollowsTheScreenAndReturnPressesButtons)
{
    StartProgram();
    TComputerSelectionFrame* start = ComputerSelectionFrame;
    ASSERT_TRUE(FocusOn(Child<TCaptionEdit>(start, "ComputerEdit")));

    // "Find..." by Return: the browsing screen takes the keyboard.
    Keys({"Tab"});
    ASSERT_TRUE(FocusOn(Child<QPushButton>(start, "Button1")));
    Keys({"Return"});
    ASSERT_TRUE(Current(ComputerFrame));
    ASSERT_TRUE(FocusOn(Child<TCaptionEdit>(ComputerFrame, "SearchEdit")));
    Click(Child<QPushButton>(ComputerFrame, "Button1"));
    ASSERT_TRUE(Current(start));
    ASSERT_TRUE(FocusOn(Child<TCaptionEdit>(start, "ComputerEdit")));

    // The configuration screen takes what is typed into its entry box at
    // once; Delete removes the selected entries, and after its OK the next
    // Space is typed on the start screen.
    Click(Child<QPushButton>(poForm.get(), "ConfigurationButton"));
    ASSERT_TRUE(Current(ConfigurationFrame));
    TConfigurationFrame* config = ConfigurationFrame;
    ASSERT_TRUE(FocusOn(Child<TCaptionEdit>(config, "ComputerEdit")));
    Type(QStringLiteral("alpha, beta, gamma"));
    Keys({"Return"});
    ASSERT_TRUE(
        WaitFor([config] { return Child<QListWidget>(config, "ComputerListBox")->count() == 3; }));
    Keys({"Tab", "Tab"});
    ASSERT_TRUE(FocusOn(Child<QListWidget>(config, "ComputerListBox")));
    Keys({"Home", "shift+Down", "Delete"});
    ASSERT_TRUE(
        WaitFor([config] { return Child<QListWidget>(config, "ComputerListBox")->count() == 1; }));
    EXPECT_EQ(Child<QListWidget>(config, "ComputerListBox")->item(0)->text().toStdString(),
              "GAMMA");
    Keys({"Tab", "Tab", "Tab"});
    ASSERT_TRUE(FocusOn(Child<QPushButton>(config, "OKButton")));
    Keys({"KP_Enter"});
    ASSERT_TRUE(Current(start));
    ASSERT_TRUE(FocusOn(Child<TCaptionEdit>(start, "ComputerEdit")));
    Keys({"space", "x"});
    ASSERT_TRUE(WaitFor([start] {
        return Child<TCaptionEdit>(start, "ComputerEdit")->Text() == QStringLiteral(" x");
    }));
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(start));
}

TEST_F(DesktopKeyboardTest, PasswordShowsAStarPerCharacter)
{
    StartProgram();
    TComputerSelectionFrame* start = ComputerSelectionFrame;
    Click(Child<QLineEdit>(start, "PasswordEdit"));
    ASSERT_TRUE(FocusOn(Child<QLineEdit>(start, "PasswordEdit")));
    Type(QStringLiteral("s3cr#t"));
    ASSERT_TRUE(
        WaitFor([start] { return Child<QLineEdit>(start, "PasswordEdit")->text() == "s3cr#t"; }));
    EXPECT_EQ(Child<QLineEdit>(start, "PasswordEdit")->displayText().toStdString(), "******");
}

TEST_F(DesktopKeyboardTest, MessageScreenTakesEscapeAsCancelAndReturnAsSend)
{
    StartProgram();
    TComputerSelectionFrame* start = ComputerSelectionFrame;
    TExecuteFrame* session = ExecuteFrame;
    // Enter walks to the domain box and starts there; the name is refused
    // before ssh starts, so nothing leaves this computer.
    ASSERT_TRUE(FocusOn(Child<TCaptionEdit>(start, "ComputerEdit")));
    Type(QStringLiteral("bad name"));
    Keys({"Return", "Return", "Return", "Return"});
    ASSERT_TRUE(Current(session));
    ASSERT_TRUE(
        WaitFor([session] { return Child<QPushButton>(session, "RefreshButton")->isEnabled(); }));
    // Nothing answered: the status tab says why, with the keyboard in its log.
    ASSERT_TRUE(FocusOn(Child<TReportView>(session, "LogReportView")));
    QTabBar* tabs = Child<QTabWidget>(session, "PageControl1")->tabBar();
    Click(tabs, tabs->tabRect(0).center());
    ASSERT_TRUE(WaitFor(
        [session] { return Child<QTabWidget>(session, "PageControl1")->currentIndex() == 0; }));

    // One session of that computer to send to, ticked with the mouse.
    Child<TReportView>(session, "ReportView")
        ->AddData(QStringLiteral("bad name"),
                  QStringLiteral(VANTOR_LISTING_HEADER "bad name,sh,12345,7,alice\r\n"), true);
    Child<TReportView>(session, "ReportView")->RefreshFilter(true);
    Child<TReportView>(session, "ReportView")->repaint();
    const TDisplayItem* entry =
        Child<TReportView>(session, "ReportView")->FilterList().ReverseItem(1);
    const TRect box = entry->SelectRect();
    Click(Child<TReportView>(session, "ReportView"),
          QPoint((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2));
    ASSERT_TRUE(WaitFor(
        [session] { return Child<QPushButton>(session, "OptionExecuteButton")->isEnabled(); }));

    TSendMessageFrame* message = SendMessageFrame;
    Click(Child<QPushButton>(session, "OptionExecuteButton"));
    ASSERT_TRUE(Current(message));
    ASSERT_TRUE(FocusOn(Child<QPlainTextEdit>(message, "MessageMemo")));
    Type(QStringLiteral("not this one"));
    ASSERT_TRUE(
        WaitFor([message] { return Child<QPushButton>(message, "OKButton")->isEnabled(); }));
    Keys({"Escape"});
    ASSERT_TRUE(Current(session));
    EXPECT_TRUE(Child<QPlainTextEdit>(message, "MessageMemo")->toPlainText().isEmpty());
    EXPECT_TRUE(session->MainMessage().isEmpty());
    ASSERT_TRUE(FocusOn(Child<TReportView>(session, "ReportView")));

    Click(Child<QPushButton>(session, "OptionExecuteButton"));
    ASSERT_TRUE(Current(message));
    ASSERT_TRUE(FocusOn(Child<QPlainTextEdit>(message, "MessageMemo")));
    Type(QStringLiteral("Back in five"));
    Keys({"Tab"});
    ASSERT_TRUE(FocusOn(Child<QPushButton>(message, "OKButton")));
    Keys({"Return"});
    ASSERT_TRUE(Current(session));
    EXPECT_EQ(session->MainMessage().toStdString(), "Back in five");
    ASSERT_TRUE(FocusOn(Child<TReportView>(session, "ReportView")));
    ASSERT_TRUE(
        WaitFor([session] { return Child<QPushButton>(session, "RefreshButton")->isEnabled(); }));
}

// The window as the program shows it at start, nothing clicked: the keys
// typed as soon as it is on the screen land in the computer box, and Enter
// through the boxes starts the listing.
TEST_F(DesktopKeyboardTest, TypingAtProgramStartFillsTheBoxesAndEnterStartsTheListing)
{
    MakeProgram();
    ShowAtStart(*poForm);
    Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Corvanta Tessaline$"});
    TComputerSelectionFrame* start = ComputerSelectionFrame;
    Type(QStringLiteral("LocalHost"));
    Keys({"Return"});
    Type(QStringLiteral("alice"));
    Keys({"Return"});
    Type(QStringLiteral("pw"));
    Keys({"Return"});
    Type(QStringLiteral("CORP"));
    ASSERT_TRUE(WaitFor(
        [start] { return Child<QLineEdit>(start, "DomainNameEdit")->text() == "CORP"; }, 10000))
        << "the domain box holds '"
        << Child<QLineEdit>(start, "DomainNameEdit")->text().toStdString() << "'";
    EXPECT_EQ(Child<TCaptionEdit>(start, "ComputerEdit")->Text().toStdString(), "LocalHost");
    EXPECT_EQ(Child<QLineEdit>(start, "UsernameEdit")->text().toStdString(), "alice");
    EXPECT_EQ(Child<QLineEdit>(start, "PasswordEdit")->text().toStdString(), "pw");

    Keys({"Return"});
    TExecuteFrame* session = ExecuteFrame;
    ASSERT_TRUE(Current(session));
    ASSERT_TRUE(
        WaitFor([session] { return Child<QPushButton>(session, "RefreshButton")->isEnabled(); }));
    EXPECT_EQ(ShownTitles(Child<TReportView>(session, "LogReportView")),
              QStringList{QStringLiteral("LocalHost - Operation Complete")});
    EXPECT_TRUE(ColumnValues(Child<TReportView>(session, "ReportView"), "COMPUTER")
                    .contains(QStringLiteral("LocalHost")));
}

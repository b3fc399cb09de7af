// The start screen: when "Start" is offered, the Enter walk through the
// boxes, and remembering the credentials.
#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "ScreensFixture.h"
#include "SettingsUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Works the start screen through its widgets and checks where focus, text and stored credentials
// end up. StartButton follows the text in ComputerEdit, which is read in two ways: text() is what
// the box displays, the grey caption included, while Text() is what the user entered. Each test
// starts the program itself, and the credentials are read back with LoadCredentials and not from
// the boxes.
class ComputerSelectionFrameTest : public ScreensFixture {};
} // namespace

TEST_F(ComputerSelectionFrameTest, StartIsOfferedWhenTheBoxHoldsText)
{
    struct Case {
        const char* name;
        QString typed;
        bool bEnabled;
    } cases[] = {
        {"two names", "a, b", true},
        {"a lone comma", ",", true},
        {"blanks only", "   ", false},
        {"emptied again", "", false},
    };
    StartProgram();
    // The cases run in order on one running program, so the button goes on, on, off, off. The
    // blanks therefore also show that a button already enabled is disabled again. The lone comma
    // shows that any text other than blanks is enough, even if it names no computer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")->SetText(c.typed);
        EXPECT_EQ(Child<QPushButton>(ComputerSelectionFrame, "StartButton")->isEnabled(),
                  c.bEnabled);
        // This label counts ticked computers, so typed names must leave it empty.
        EXPECT_TRUE(Child<QLabel>(ComputerSelectionFrame, "SelectLabel")->text().isEmpty());
    }
}

TEST_F(ComputerSelectionFrameTest, TypingAtStartReplacesTheCaption)
{
    // The window's activation gives the first box the focus; what the user
    // types then must not land after the grey caption.
    StartProgram();
    TCaptionEdit* edit = Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit");
    // Moves the focus away first: setFocus() on a box that already has it sends no focus event,
    // and the caption would not be handled.
    Child<QLineEdit>(ComputerSelectionFrame, "UsernameEdit")->setFocus();
    // Qt gives this reason when a window becomes active, which is the situation at program start.
    edit->setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(edit->hasFocus());
    // Uses text(), because only the displayed content shows that the caption is gone.
    EXPECT_TRUE(edit->text().isEmpty());
    QTest::keyClicks(edit, QStringLiteral("LocalHost"));
    EXPECT_EQ(edit->Text(), QStringLiteral("LocalHost"));
    EXPECT_TRUE(Child<QPushButton>(ComputerSelectionFrame, "StartButton")->isEnabled());
}

TEST_F(ComputerSelectionFrameTest, EnterWalksTheBoxesAndStartsFromTheDomainBox)
{
    StartProgram();
    TComputerSelectionFrame* f = ComputerSelectionFrame;

    // With "Start" disabled, Enter in the domain box does nothing and goes on to the box.
    Child<QLineEdit>(f, "DomainNameEdit")->setFocus();
    QTest::keyClick(Child<QLineEdit>(f, "DomainNameEdit"), Qt::Key_Return);
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(f));

    Child<TCaptionEdit>(f, "ComputerEdit")->setFocus();
    QTest::keyClicks(Child<TCaptionEdit>(f, "ComputerEdit"), QStringLiteral("LocalHost"));
    QTest::keyClick(Child<TCaptionEdit>(f, "ComputerEdit"), Qt::Key_Return);
    EXPECT_TRUE(Child<QLineEdit>(f, "UsernameEdit")->hasFocus());
    QTest::keyClick(Child<QLineEdit>(f, "UsernameEdit"), Qt::Key_Return);
    EXPECT_TRUE(Child<QLineEdit>(f, "PasswordEdit")->hasFocus());
    QTest::keyClick(Child<QLineEdit>(f, "PasswordEdit"), Qt::Key_Return);
    EXPECT_TRUE(Child<QLineEdit>(f, "DomainNameEdit")->hasFocus());
    EXPECT_EQ(Child<TCaptionEdit>(f, "ComputerEdit")->Text(), QStringLiteral("LocalHost"));
    // The same key that did nothing above starts now, because ComputerEdit holds a name and
    // StartButton is enabled.
    QTest::keyClick(Child<QLineEdit>(f, "DomainNameEdit"), Qt::Key_Return);
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ExecuteFrame));
    ExecuteFrame->DoClose();
}

TEST_F(ComputerSelectionFrameTest, TabOrderFollowsTheSteps)
{
    StartProgram();
    TComputerSelectionFrame* f = ComputerSelectionFrame;
    Child<QPushButton>(f, "StartButton")->setEnabled(true);
    QList<QWidget*> expected{Child<QPushButton>(f, "Button1"),
                             Child<QLineEdit>(f, "UsernameEdit"),
                             Child<QLineEdit>(f, "PasswordEdit"),
                             Child<QLineEdit>(f, "DomainNameEdit"),
                             Child<QCheckBox>(f, "RememberPasswordCheckbox"),
                             Child<QPushButton>(f, "StartButton")};
    // The walk begins at this box, so the list above leaves it out.
    QWidget* w = Child<TCaptionEdit>(f, "ComputerEdit");
    for (QWidget* next : expected) {
        w = w->nextInFocusChain();
        // The focus chain also holds widgets where Tab does not stop, such as labels, and these
        // are passed over. The policy is a set of bits, so testing the one bit also accepts
        // Qt::StrongFocus. The chain is a ring, so w does not become null.
        while (!(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
        EXPECT_EQ(w, next) << w->objectName().toStdString();
    }
}

TEST_F(ComputerSelectionFrameTest, TheCheckBoxStoresOrForgetsAtOnce)
{
    StartProgram();
    TComputerSelectionFrame* f = ComputerSelectionFrame;
    Child<QLineEdit>(f, "UsernameEdit")->setText(QStringLiteral("alice"));
    Child<QLineEdit>(f, "PasswordEdit")->setText(QStringLiteral("pw"));
    Child<QLineEdit>(f, "DomainNameEdit")->setText(QStringLiteral("CORP"));
    QString u, p, d;

    // By mouse: stored once the box shows the tick.
    QTest::mouseClick(Child<QCheckBox>(f, "RememberPasswordCheckbox"), Qt::LeftButton,
                      Qt::NoModifier, QPoint(6, 6));
    ASSERT_TRUE(Child<QCheckBox>(f, "RememberPasswordCheckbox")->isChecked());
    // Polls for up to two seconds, since storing may finish after the click returns.
    // LoadCredentials returns true once something is stored and fills u, p and d.
    EXPECT_TRUE(WaitFor([&] { return LoadCredentials(u, p, d); }, 2000));
    EXPECT_EQ(u, QStringLiteral("alice"));
    EXPECT_EQ(p, QStringLiteral("pw"));
    EXPECT_EQ(d, QStringLiteral("CORP"));

    // Typing alone stores nothing.
    Child<QLineEdit>(f, "PasswordEdit")->setText(QStringLiteral("changed"));
    // Lets pending events run, so that a store set off by the new text would have happened before
    // the read.
    QTest::qWait(0);
    LoadCredentials(u, p, d);
    EXPECT_EQ(p, QStringLiteral("pw"));

    // By the space bar: the toggle it makes is stored at once.
    Child<QCheckBox>(f, "RememberPasswordCheckbox")->setFocus();
    // A check box toggles when the space bar is released; keyClick sends both the press and the
    // release.
    QTest::keyClick(Child<QCheckBox>(f, "RememberPasswordCheckbox"), Qt::Key_Space);
    ASSERT_FALSE(Child<QCheckBox>(f, "RememberPasswordCheckbox")->isChecked());
    EXPECT_TRUE(WaitFor([&] { return !LoadCredentials(u, p, d); }, 2000));
    // u and d still held "alice" and "CORP" from the earlier read, so empty values show that
    // LoadCredentials clears them when nothing is stored.
    EXPECT_TRUE(u.isEmpty());
    EXPECT_TRUE(d.isEmpty());
}

/*
 * Tests an edit box that puts a caption into its own text while it is blank and without focus. Two
 * reads are compared throughout: text() is what stands in the box, Text() is what the user entered
 * and is empty while the caption stands there. The fixture moves the focus between the box and a
 * second edit and records the changes raised; some tests clear that record after their
 * preparation, so the counts cover the step under test.
 */
#include "CaptionEditUnit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString Hint = QStringLiteral("Search...");
// The theme's colour for hints.
QColor Grey() { return QApplication::palette().color(QPalette::PlaceholderText); }

// A window with the box and a second edit to move the focus to; each
// OnChange records Text and the edit text at the moment it is raised.
struct CaptionEditFixture : ::testing::Test {
    // Owns both edits as their parent, so the pointers below are not deleted here.
    QWidget oWindow;
    TCaptionEdit* poEdit = nullptr;
    QLineEdit* poOther = nullptr;
    std::vector<std::pair<QString, QString>> oChanges;

    void SetUp() override
    {
        auto* poLayout = new QHBoxLayout(&oWindow);
        poEdit = new TCaptionEdit(&oWindow);
        poOther = new QLineEdit(&oWindow);
        poLayout->addWidget(poEdit);
        poLayout->addWidget(poOther);
        poEdit->OnChange = [this](TCaptionEdit* Sender) {
            ASSERT_EQ(Sender, poEdit);
            oChanges.emplace_back(Sender->Text(), Sender->text());
        };
        oWindow.show();
        // hasFocus needs an active window. The focus then goes to the other edit, so the tests
        // start with the box unfocused.
        QApplication::setActiveWindow(&oWindow);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&oWindow));
        poOther->setFocus(Qt::OtherFocusReason);
    }

    QColor TextColour() const { return poEdit->palette().color(QPalette::Text); }
    // Asks the application and not the box, whose own palette changes with the caption.
    QColor WindowText() const { return QApplication::palette(poEdit).color(QPalette::Text); }
    void FocusEdit()
    {
        poEdit->setFocus(Qt::TabFocusReason);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(poEdit->hasFocus());
    }
    void FocusOther()
    {
        poOther->setFocus(Qt::TabFocusReason);
        ASSERT_FALSE(poEdit->hasFocus());
    }
};

TEST_F(CaptionEditFixture, WritingTheCaptionShowsItGreyWithoutChange)
{
    EXPECT_EQ(poEdit->text(), QString());
    EXPECT_EQ(TextColour(), Grey());
    poEdit->SetCaption(Hint);
    EXPECT_EQ(poEdit->text(), Hint);
    EXPECT_EQ(poEdit->Text(), QString());
    EXPECT_EQ(TextColour(), Grey());
    EXPECT_TRUE(oChanges.empty());
}

TEST_F(CaptionEditFixture, EmptyTextOnUnfocusedBoxRaisesOneChangeThenShowsCaption)
{
    poEdit->SetCaption(Hint);
    poEdit->SetText(QStringLiteral("abc"));
    oChanges.clear();
    poEdit->SetText(QString());
    ASSERT_EQ(oChanges.size(), 1u);
    // At the moment of the change both reads are empty: the caption goes in after OnChange, so a
    // handler does not see it as text.
    EXPECT_EQ(oChanges[0], std::make_pair(QString(), QString()));
    EXPECT_EQ(poEdit->text(), Hint);
    EXPECT_EQ(TextColour(), Grey());
}

TEST_F(CaptionEditFixture, EmptyTextWhileCaptionShownAlsoRaisesOneChange)
{
    // The session screen empties its search box this way to search again.
    poEdit->SetCaption(Hint);
    // Text() is empty already, yet this write raises a change, unlike the repeated SRV1 in the
    // next test.
    poEdit->SetText(QString());
    ASSERT_EQ(oChanges.size(), 1u);
    EXPECT_EQ(oChanges[0].first, QString());
    EXPECT_EQ(poEdit->text(), Hint);
}

TEST_F(CaptionEditFixture, TextOnUnfocusedBoxShowsInWindowText)
{
    poEdit->SetCaption(Hint);
    poEdit->SetText(QStringLiteral("SRV1"));
    EXPECT_EQ(oChanges.size(), 1u);
    EXPECT_EQ(poEdit->Text(), QStringLiteral("SRV1"));
    EXPECT_EQ(TextColour(), WindowText());
    // The same text again is no change.
    poEdit->SetText(QStringLiteral("SRV1"));
    EXPECT_EQ(oChanges.size(), 1u);
}

TEST_F(CaptionEditFixture, FocusEmptiesCaptionOnceAndLeavingBlankRestoresIt)
{
    poEdit->SetCaption(Hint);
    // Emptying the caption on focus raises a change; putting it back on leaving raises none, so
    // the count stays at 1.
    FocusEdit();
    ASSERT_EQ(oChanges.size(), 1u);
    EXPECT_EQ(oChanges[0], std::make_pair(QString(), QString()));
    EXPECT_EQ(TextColour(), WindowText());
    FocusOther();
    EXPECT_EQ(oChanges.size(), 1u);
    EXPECT_EQ(poEdit->text(), Hint);
    EXPECT_EQ(TextColour(), Grey());
}

TEST_F(CaptionEditFixture, FocusKeepsTheUsersText)
{
    poEdit->SetCaption(Hint);
    poEdit->SetText(QStringLiteral("alice"));
    oChanges.clear();
    FocusEdit();
    FocusOther();
    EXPECT_TRUE(oChanges.empty());
    EXPECT_EQ(poEdit->Text(), QStringLiteral("alice"));
    EXPECT_EQ(TextColour(), WindowText());
}

TEST_F(CaptionEditFixture, TypingTheCaptionRaisesNoChangeForItAndReadsEmpty)
{
    poEdit->SetCaption(Hint);
    FocusEdit();
    oChanges.clear();
    // Nine characters give eight changes, the last with "Search.." in the box. The ninth makes the
    // content equal to the caption, which Text() reads as empty.
    QTest::keyClicks(poEdit, Hint);
    // Every prefix is a change; the last keystroke that completes the
    // caption is not.
    EXPECT_EQ(oChanges.size(), static_cast<size_t>(Hint.size() - 1));
    EXPECT_EQ(oChanges.back().second, Hint.left(Hint.size() - 1));
    EXPECT_EQ(poEdit->text(), Hint);
    EXPECT_EQ(poEdit->Text(), QString());
}

TEST_F(CaptionEditFixture, BlankTextGivesWayToCaptionOnLeave)
{
    poEdit->SetCaption(Hint);
    FocusEdit();
    oChanges.clear();
    QTest::keyClicks(poEdit, QStringLiteral("  "));
    EXPECT_EQ(oChanges.size(), 2u);
    // The two blanks count as no text, so the caption replaces them without a third change.
    FocusOther();
    EXPECT_EQ(oChanges.size(), 2u);
    EXPECT_EQ(poEdit->text(), Hint);
    EXPECT_EQ(poEdit->Text(), QString());
    EXPECT_EQ(TextColour(), Grey());
}

TEST_F(CaptionEditFixture, NewCaptionLeavesOldCaptionAsOrdinaryText)
{
    poEdit->SetCaption(Hint);
    // The box still holds the first caption. It differs from the new one, so it now counts as text
    // the user entered, and the new caption appears once that text is emptied.
    poEdit->SetCaption(QStringLiteral("Ex: Computer1, Computer2, Computer3"));
    EXPECT_EQ(poEdit->text(), Hint);
    EXPECT_EQ(poEdit->Text(), Hint);
    EXPECT_EQ(TextColour(), WindowText());
    EXPECT_TRUE(oChanges.empty());
    poEdit->SetText(QString());
    EXPECT_EQ(oChanges.size(), 1u);
    EXPECT_EQ(poEdit->text(), QStringLiteral("Ex: Computer1, Computer2, Computer3"));
}

TEST_F(CaptionEditFixture, WritingTextWhileFocusedKeepsItEditable)
{
    poEdit->SetCaption(Hint);
    FocusEdit();
    oChanges.clear();
    poEdit->SetText(QStringLiteral("bob"));
    EXPECT_EQ(oChanges.size(), 1u);
    EXPECT_EQ(poEdit->text(), QStringLiteral("bob"));
    poEdit->SetText(QString());
    EXPECT_EQ(oChanges.size(), 2u);
    // Focused, so the caption does not come back while the user types.
    EXPECT_EQ(poEdit->text(), QString());
    EXPECT_EQ(TextColour(), WindowText());
}

TEST_F(CaptionEditFixture, MenuPopupDoesNotTradeTextForCaption)
{
    poEdit->SetCaption(Hint);
    FocusEdit();
    // An opening menu takes the focus with this reason. The event is sent by hand, and the empty
    // box must stay empty instead of getting its caption back.
    QFocusEvent oOut(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(poEdit, &oOut);
    EXPECT_EQ(poEdit->text(), QString());
}

TEST_F(CaptionEditFixture, WindowActivationEmptiesAShownCaptionOnly)
{
    poEdit->SetCaption(Hint);
    QFocusEvent oIn(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(poEdit, &oIn);
    EXPECT_EQ(poEdit->text(), QString());
    EXPECT_EQ(TextColour(), WindowText());

    // With the user's own text in the box, switching to another window and back leaves it as it
    // is, where the caption above was emptied on the way in.
    poEdit->SetText(QStringLiteral("bob"));
    QFocusEvent oOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(poEdit, &oOut);
    QApplication::sendEvent(poEdit, &oIn);
    EXPECT_EQ(poEdit->text(), QStringLiteral("bob"));
}

} // namespace

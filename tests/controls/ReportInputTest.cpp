#include "ReportWidgetFixture.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

struct ReportInput : ::testing::Test, TReportFixture {
    int iChanges = 0;
    int iCountInHandler = -1;

    void SetUp() override
    {
        oView.SetOnSelectionChange([this](TReportView* Sender) {
            EXPECT_EQ(Sender, &oView);
            ++iChanges;
            iCountInHandler = Sender->GetSelectedCount();
        });
    }

    // SRV1: sshd, bash, vim; SRV2: cron, top. Searched by process name.
    void TwoServers()
    {
        AddProcesses("SRV1", {"sshd", "bash", "vim"});
        AddProcesses("SRV2", {"cron", "top"});
        GroupByServer();
        Paint();
    }

    void Click(const TRect& r)
    {
        QTest::mouseClick(&oView, Qt::LeftButton, {}, QPoint(r.Left + 2, r.Top + 2));
    }
    void Key(Qt::Key eKey) { QTest::keyClick(&oView, eKey); }
    void Wheel(int iDelta)
    {
        QWheelEvent oEvent(QPointF(50, 50), oView.mapToGlobal(QPointF(50, 50)), QPoint(),
                           QPoint(0, iDelta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                           false);
        QApplication::sendEvent(&oView, &oEvent);
    }
    std::vector<QString> Selection() const
    {
        std::vector<QString> oNames;
        for (int i = 0; i < oView.GetSelectedCount(); ++i)
            oNames.push_back(oView.GetSelection(i)->ReportItem()->Value(kNameColumn));
        return oNames;
    }
    void SetActive(int iPosition)
    {
        oView.SetActivePosition(iPosition);
        Paint();
    }
};

using Names = std::vector<QString>;

TEST_F(ReportInput, TickingAGroupTicksItsShownMatchingLeavesAfterEarlierOnes)
{
    TwoServers();
    Click(Entry("top")->SelectRect());
    EXPECT_EQ(iChanges, 1);
    EXPECT_EQ(iCountInHandler, 1);
    oView.Search("*s*"); // sshd and bash pass, vim does not
    Paint();
    Click(Group("SRV1")->SelectRect());
    EXPECT_EQ(Selection(), (Names{"top", "sshd", "bash"}));
    EXPECT_TRUE(Group("SRV1")->Selected());
    EXPECT_FALSE(Entry("vim")->Selected());
    EXPECT_EQ(iChanges, 2);
    EXPECT_EQ(iCountInHandler, 3);
    // A ticked entry that the search hides stays in the selection.
    oView.Search("*cron*");
    EXPECT_EQ(oView.GetSelectedCount(), 3);
}

TEST_F(ReportInput, CollapsedGroupTicksNothingBelow)
{
    TwoServers();
    Click(Group("SRV2")->DropRect());
    EXPECT_TRUE(Group("SRV2")->Collapsed());
    EXPECT_TRUE(Entry("cron")->Hidden());
    EXPECT_EQ(Shown(), 5);
    EXPECT_EQ(iChanges, 0);
    Paint();
    Click(Group("SRV2")->SelectRect());
    EXPECT_TRUE(Group("SRV2")->Selected());
    EXPECT_EQ(oView.GetSelectedCount(), 0);
    EXPECT_EQ(iChanges, 1);
}

TEST_F(ReportInput, PressesOnBoxesAndCardsDoOnlyTheirOwnThing)
{
    TwoServers();
    SetActive(2);
    Click(Group("SRV1")->DropRect());
    EXPECT_EQ(oView.ActivePosition(), 2);
    EXPECT_EQ(oView.GetSelectedCount(), 0);
    Click(Group("SRV1")->DropRect()); // open again
    Paint();
    const TRect oCard = Entry("top")->BoxRect();
    QTest::mouseClick(&oView, Qt::RightButton, {}, QPoint(200, oCard.Top + 10));
    EXPECT_EQ(oView.ActivePosition(), 6);
    EXPECT_EQ(oView.GetSelectedCount(), 0);
    EXPECT_EQ(iChanges, 0);
    // The line two cards share belongs to the upper one.
    QTest::mouseClick(&oView, Qt::LeftButton, {}, QPoint(200, oCard.Top));
    EXPECT_EQ(oView.ActivePosition(), 5);
    // Below the last card nothing changes.
    QTest::mouseClick(&oView, Qt::LeftButton, {}, QPoint(200, 290));
    EXPECT_EQ(oView.ActivePosition(), 5);
}

TEST_F(ReportInput, SpaceTicksTheActiveEntryEvenWithoutCheckBoxes)
{
    oView.SetMultiSelect(false);
    TwoServers();
    EXPECT_TRUE(Entry("bash")->SelectRect().IsEmpty());
    SetActive(2);
    Key(Qt::Key_Space);
    EXPECT_EQ(Selection(), (Names{"bash"}));
    EXPECT_EQ(iChanges, 1);
    Key(Qt::Key_Space);
    EXPECT_EQ(oView.GetSelectedCount(), 0);
    EXPECT_EQ(iChanges, 2);
}

TEST_F(ReportInput, LeftCollapsesAndActivatesTheGroupRightOpensIt)
{
    TwoServers();
    SetActive(2); // bash
    Key(Qt::Key_Left);
    EXPECT_TRUE(Group("SRV1")->Collapsed());
    EXPECT_EQ(oView.ActivePosition(), 0);
    EXPECT_EQ(Shown(), 4);
    // The group has no parent: Left again does nothing.
    Key(Qt::Key_Left);
    EXPECT_TRUE(Group("SRV1")->Collapsed());
    EXPECT_EQ(oView.ActivePosition(), 0);
    Key(Qt::Key_Right);
    EXPECT_FALSE(Group("SRV1")->Collapsed());
    EXPECT_EQ(Shown(), 7);
    Key(Qt::Key_Left);
    EXPECT_TRUE(Group("SRV1")->Collapsed());
}

// 30 entries of 30 pixels in a 300-pixel control: ten fit, the scroll
// range ends at 20.
struct ReportScroll : ReportInput {
    void SetUp() override
    {
        ReportInput::SetUp();
        Flat(30);
        Paint();
        ASSERT_EQ(oView.MaxPosition(), 20);
    }
};

TEST_F(ReportScroll, DownPastTheBottomScrollsJustEnough)
{
    std::vector<std::pair<int, int>> oSeen; // active, scroll
    for (int i = 0; i < 30; ++i) {
        Key(Qt::Key_Down);
        oSeen.emplace_back(oView.ActivePosition(), oView.Position());
    }
    for (const auto& [iActive, iScroll] : oSeen) {
        const int iExpected = std::clamp(iActive - 8, 0, 20);
        EXPECT_EQ(iScroll, iExpected) << "active " << iActive;
    }
    EXPECT_EQ(oSeen.back().first, 29);
    // Up to the top edge of the view scrolls back with it.
    Key(Qt::Key_Home);
    EXPECT_EQ(oView.Position(), 0);
    EXPECT_EQ(oView.ActivePosition(), 0);
    Key(Qt::Key_Up);
    EXPECT_EQ(oView.ActivePosition(), 0);
}

TEST_F(ReportScroll, DownOnTheLastEntryOnlyBringsItIntoView)
{
    Key(Qt::Key_End);
    EXPECT_EQ(oView.ActivePosition(), 29);
    EXPECT_EQ(oView.Position(), 20);
    for (int i = 0; i < 25; ++i)
        Wheel(120);
    EXPECT_EQ(oView.Position(), 0);
    EXPECT_EQ(oView.ActivePosition(), 29);
    Key(Qt::Key_Down);
    EXPECT_EQ(oView.ActivePosition(), 29);
    EXPECT_EQ(oView.Position(), 20);
    // Up from an active row above the view brings it to the top.
    Key(Qt::Key_Home);
    oView.SetActivePosition(15);
    Key(Qt::Key_Up);
    EXPECT_EQ(oView.ActivePosition(), 14);
    EXPECT_EQ(oView.Position(), 14);
}

TEST_F(ReportScroll, PageUpAndDown)
{
    Key(Qt::Key_PageDown);
    EXPECT_EQ(oView.Position(), 5);
    EXPECT_EQ(oView.ActivePosition(), 5);
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_PageDown);
    EXPECT_EQ(oView.Position(), 20);
    EXPECT_EQ(oView.ActivePosition(), 29);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(oView.Position(), 15);
    EXPECT_EQ(oView.ActivePosition(), 15);
    Key(Qt::Key_Home);
    for (int i = 0; i < 3; ++i)
        Wheel(-120);
    EXPECT_EQ(oView.Position(), 3);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(oView.Position(), 0);
    EXPECT_EQ(oView.ActivePosition(), 0);
    oView.SetActivePosition(7);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(oView.ActivePosition(), 0);
}

TEST_F(ReportScroll, WheelMovesOneEntryPerMessageWithinTheRange)
{
    Wheel(0);
    EXPECT_EQ(oView.Position(), 1);
    Wheel(-1200);
    EXPECT_EQ(oView.Position(), 2);
    Wheel(1);
    EXPECT_EQ(oView.Position(), 1);
    for (int i = 0; i < 40; ++i)
        Wheel(-120);
    EXPECT_EQ(oView.Position(), 20);
    EXPECT_EQ(oView.ActivePosition(), 0);
    // A sideways wheel is no vertical wheel message.
    QWheelEvent oSideways(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(120, 0), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&oView, &oSideways);
    EXPECT_EQ(oView.Position(), 20);
}

TEST_F(ReportScroll, PositionReadsTheScrollBarAndWritingKeepsIt)
{
    Wheel(-120);
    Wheel(-120);
    EXPECT_EQ(oView.Position(), 2);
    oView.SetPosition(0);
    EXPECT_EQ(oView.Position(), 2);
    oView.findChild<QScrollBar*>()->setValue(7);
    Paint();
    EXPECT_EQ(oView.Position(), 7);
    EXPECT_EQ(At(7)->BoxRect().Top, 0);
}

TEST_F(ReportScroll, KeysWithoutEntriesDoNothing)
{
    oView.ClearData();
    oView.RefreshFilter(true);
    for (Qt::Key eKey : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown,
                         Qt::Key_PageUp, Qt::Key_Space, Qt::Key_Left, Qt::Key_Right})
        Key(eKey);
    EXPECT_EQ(oView.Position(), 0);
    EXPECT_EQ(iChanges, 0);
    // End and Page Down on an empty report leave the active row at the top,
    // not above it, so the first Down after rows arrive reaches position 1.
    EXPECT_EQ(oView.ActivePosition(), 0);
    Key(Qt::Key_End);
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_EQ(oView.ActivePosition(), 0);
}

// Four servers of eight processes, grouped by server: 36 entries of 30
// pixels in a 300-pixel control. A refresh of one server keeps the entry at
// the top and the active row on the same rows, wherever these now stand.
struct ReportRefreshView : ReportInput {
    void SetUp() override
    {
        ReportInput::SetUp();
        for (const char* sServer : {"SRV1", "SRV2", "SRV3", "SRV4"})
            AddProcesses(sServer, Names(8));
        GroupByServer();
        Paint();
    }
    static QStringList Names(int iCount, int iSkip = -1)
    {
        QStringList oNames;
        for (int i = 0; i < iCount; ++i)
            oNames << (i == iSkip ? QStringLiteral("other") : QStringLiteral("p%1").arg(i));
        return oNames;
    }
    // As the session screen takes a server's answer.
    void Refresh(const QString& sServer, const QStringList& oNames)
    {
        oView.UpdateData(sServer, Processes(sServer, oNames), false);
        oView.RefreshFilter(true);
    }
};

TEST_F(ReportRefreshView, TopEntryAndActiveRowStayOnTheirRows)
{
    for (int i = 0; i < 20; ++i)
        Wheel(-120);
    SetActive(24);
    TDisplayItem* top = At(20);    // SRV3's p1
    TDisplayItem* active = At(24); // SRV3's p5
    ASSERT_EQ(oView.Position(), 20);

    Refresh("SRV1", Names(12)); // four more rows above
    EXPECT_EQ(oView.Position(), 24);
    EXPECT_EQ(At(24), top);
    EXPECT_EQ(oView.ActivePosition(), 28);
    EXPECT_EQ(At(28), active);
    Paint();
    EXPECT_EQ(top->BoxRect().Top, 0);

    Refresh("SRV1", Names(2)); // ten fewer
    EXPECT_EQ(oView.Position(), 14);
    EXPECT_EQ(At(14), top);
    EXPECT_EQ(oView.ActivePosition(), 18);
    EXPECT_EQ(At(18), active);

    // The top row's process ended: the view stays at its place, the active
    // row follows its own.
    Refresh("SRV3", Names(8, 1));
    EXPECT_EQ(oView.Position(), 14);
    EXPECT_EQ(oView.ActivePosition(), 18);
    EXPECT_EQ(At(18), active);
    Paint();
    EXPECT_EQ(At(14)->BoxRect().Top, 0);
    // Keys go on from the kept row.
    Key(Qt::Key_Down);
    EXPECT_EQ(oView.ActivePosition(), 19);
}

// A closed server stays closed through its refresh, and a tick on a row that
// stays stays, in the control as in the model.
TEST_F(ReportRefreshView, ClosedGroupsAndTicksStayThroughTheControl)
{
    Click(Group("SRV2")->DropRect());
    Click(Entry("p3")->SelectRect()); // SRV1's p3
    ASSERT_EQ(Selection(), std::vector<QString>({"p3"}));
    const int iChangesBefore = iChanges;
    Refresh("SRV2", Names(9));
    Refresh("SRV1", Names(8, 6));
    EXPECT_TRUE(Group("SRV2")->Collapsed());
    EXPECT_EQ(Shown(), 1 + 8 + 1 + 2 * 9);
    EXPECT_EQ(Selection(), std::vector<QString>({"p3"}));
    EXPECT_EQ(iChanges, iChangesBefore);
}

TEST(ReportFocus, TabLeavesTheReportWhileReturnEscapeAndMovesStay)
{
    QDialog oDialog;
    auto* poLayout = new QHBoxLayout(&oDialog);
    auto* poView = new TReportView(&oDialog);
    auto* poEdit = new QLineEdit(&oDialog);
    auto* poOk = new QPushButton(QStringLiteral("OK"), &oDialog);
    poOk->setDefault(true);
    QObject::connect(poOk, &QPushButton::clicked, &oDialog, &QDialog::accept);
    poLayout->addWidget(poView);
    poLayout->addWidget(poEdit);
    poLayout->addWidget(poOk);
    int iDone = 0;
    QObject::connect(&oDialog, &QDialog::finished, [&] { ++iDone; });
    oDialog.show();
    QApplication::setActiveWindow(&oDialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&oDialog));
    poView->setFocus();
    ASSERT_TRUE(poView->hasFocus());
    for (Qt::Key eKey : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Up, Qt::Key_Down,
                         Qt::Key_Left, Qt::Key_Right, Qt::Key_Space, Qt::Key_Home, Qt::Key_End,
                         Qt::Key_PageUp, Qt::Key_PageDown}) {
        QTest::keyClick(poView, eKey);
        EXPECT_TRUE(poView->hasFocus()) << eKey;
    }
    EXPECT_EQ(iDone, 0);
    // Tab, Shift+Tab and Ctrl+Tab go to the next and previous control.
    struct TMove {
        Qt::Key eKey;
        Qt::KeyboardModifiers eModifiers;
        QWidget* poTo;
    };
    const TMove moves[] = {
        {Qt::Key_Tab, Qt::NoModifier, poEdit},
        {Qt::Key_Backtab, Qt::ShiftModifier, poOk},
        {Qt::Key_Tab, Qt::ControlModifier, poEdit},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, poOk},
    };
    for (const TMove& m : moves) {
        poView->setFocus();
        QTest::keyClick(poView, m.eKey, m.eModifiers);
        EXPECT_TRUE(m.poTo->hasFocus()) << m.eKey << " " << m.eModifiers;
    }
    EXPECT_EQ(iDone, 0);
    EXPECT_TRUE(oDialog.isVisible());
    // A press anywhere on the report takes the focus.
    poEdit->setFocus();
    QTest::mouseClick(poView, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(poView->hasFocus());
}

} // namespace

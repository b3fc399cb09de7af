#include "ReportWidgetFixture.h"

#include <QFile>
#include <QFontMetrics>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

const QColor kRed(0xE03030);

struct ReportPaint : ::testing::Test, TReportFixture {
    // SRV1 with sshd below it, both cards with a red 16-pixel picture.
    QImage PaintOneLevelWithPictures()
    {
        const QString sPicture = WritePicture(oDir, "Process.png", QSize(16, 16), kRed);
        AddProcesses("SRV1", {"sshd"});
        GroupByServer(sPicture);
        oView.DesignItem()->SetImagePath(sPicture);
        return Paint();
    }
};

bool IsRed(const QImage& oImage, int x, int y) { return oImage.pixelColor(x, y) == kRed; }

TEST_F(ReportPaint, LeafAndGroupBoxesAndPictureOfAOneLevelView)
{
    const QImage oShot = PaintOneLevelWithPictures();
    TDisplayItem* poGroup = Group("SRV1");
    TDisplayItem* poLeaf = Entry("sshd");
    ASSERT_TRUE(poGroup && poLeaf);
    EXPECT_EQ(poGroup->Indent(), 0);
    EXPECT_EQ(poLeaf->Indent(), 30);
    // Group at indent 0: expand box at 0, check box at 20, picture at 40.
    EXPECT_EQ(poGroup->DropRect(), (TRect{0, 8, 16, 24}));
    EXPECT_EQ(poGroup->SelectRect(), (TRect{20, 8, 36, 24}));
    const int iGroupTop = poGroup->BoxRect().Top;
    EXPECT_EQ(iGroupTop, 0);
    EXPECT_TRUE(IsRed(oShot, 40, iGroupTop + 9));
    EXPECT_TRUE(IsRed(oShot, 55, iGroupTop + 23));
    EXPECT_FALSE(IsRed(oShot, 39, iGroupTop + 9));
    EXPECT_FALSE(IsRed(oShot, 56, iGroupTop + 9));
    // The top-left pixel's colour is transparent: the card shows through.
    EXPECT_EQ(oShot.pixelColor(40, iGroupTop + 8), oShot.pixelColor(38, iGroupTop + 8));
    // Leaf at indent 30: no expand box (x = 40), check box at 40, picture at 60.
    const int iLeafTop = poLeaf->BoxRect().Top;
    EXPECT_TRUE(poLeaf->DropRect().IsEmpty());
    EXPECT_EQ(poLeaf->SelectRect(), (TRect{40, iLeafTop + 8, 56, iLeafTop + 24}));
    EXPECT_TRUE(IsRed(oShot, 60, iLeafTop + 9));
    EXPECT_FALSE(IsRed(oShot, 59, iLeafTop + 9));
}

TEST_F(ReportPaint, WithoutMultiSelectThereIsNoCheckBox)
{
    oView.SetMultiSelect(false);
    const QImage oShot = PaintOneLevelWithPictures();
    TDisplayItem* poGroup = Group("SRV1");
    TDisplayItem* poLeaf = Entry("sshd");
    EXPECT_TRUE(poGroup->SelectRect().IsEmpty());
    EXPECT_TRUE(poLeaf->SelectRect().IsEmpty());
    // Group: GW + 4 right of its indent; leaf: 10 right of its indent.
    EXPECT_TRUE(IsRed(oShot, 20, poGroup->BoxRect().Top + 9));
    EXPECT_FALSE(IsRed(oShot, 19, poGroup->BoxRect().Top + 9));
    EXPECT_TRUE(IsRed(oShot, 40, poLeaf->BoxRect().Top + 9));
    EXPECT_FALSE(IsRed(oShot, 39, poLeaf->BoxRect().Top + 9));
}

TEST_F(ReportPaint, CardHeightsWithAndWithoutPicture)
{
    QFont oBold = oView.font();
    oBold.setBold(true);
    // One title line of this font is shorter than the 16-pixel picture.
    ASSERT_LT(QFontMetrics(oBold).height() + 1, 16);
    const QString sSmall = WritePicture(oDir, "Small.png", QSize(16, 16), kRed);
    AddProcesses("SRV1", {"sshd"});
    oView.DesignItem()->SetTitle(QStringLiteral("$!PROCESS_NAME!$"));
    oView.RefreshFilter(true);
    TDisplayItem* e = Entry("sshd");
    // A one-line title without picture is raised to the 30-pixel minimum.
    EXPECT_EQ(oView.DrawItem(0, e, false, true), 30);
    oView.DesignItem()->SetImagePath(sSmall);
    EXPECT_EQ(oView.DrawItem(0, e, false, true), 31);
    // A changed file is read again.
    WritePicture(oDir, "Small.png", QSize(16, 40), kRed);
    EXPECT_EQ(oView.DrawItem(0, e, false, true), 55);
    // Missing and malformed pictures leave no gap and report nothing.
    oView.DesignItem()->SetImagePath(oDir.filePath("Missing.png"));
    EXPECT_EQ(oView.DrawItem(0, e, false, true), 30);
    QFile oBad(oDir.filePath("Bad.png"));
    ASSERT_TRUE(oBad.open(QIODevice::WriteOnly));
    oBad.write("not a picture");
    oBad.close();
    oView.DesignItem()->SetImagePath(oBad.fileName());
    EXPECT_EQ(oView.DrawItem(0, e, false, true), 30);
    // No group level: indent 5, check box 10 right of it.
    EXPECT_EQ(e->SelectRect().Left, 15);
}

TEST_F(ReportPaint, AnEntrysOwnPictureStandsInForTheDesignsOne)
{
    const QString sShared = WritePicture(oDir, "Shared.png", QSize(16, 16), kRed);
    const QString sOwn = WritePicture(oDir, "Own.png", QSize(16, 40), kRed);
    // A log as the status log has one: a line with a picture of its own, one
    // without, and one whose own picture is missing.
    TReportView oLog;
    oLog.setFont(oView.font());
    oLog.resize(400, 300);
    oLog.SetImageList(poGlyphs.get());
    oLog.AddData(QString(),
                 QStringLiteral("MESSAGE, PICTURE\r\nfailed, \"") + sOwn +
                     QStringLiteral("\"\r\nworked, \"\"\r\ngone, \"") +
                     oDir.filePath("Missing.png") + QStringLiteral("\"\r\n"),
                 true);
    oLog.DesignItem()->SetTitle(QStringLiteral("$!MESSAGE!$"));
    oLog.DesignItem()->SetImagePath(sShared);
    oLog.DesignItem()->SetImageField(QStringLiteral("PICTURE"));
    oLog.RefreshFilter(true);
    auto height = [&oLog](const QString& sMessage) {
        for (TDisplayItem* e : oLog.DisplayList())
            if (e->ReportItem()->Value(1) == sMessage)
                return oLog.DrawItem(0, e, false, true);
        return -1;
    };
    EXPECT_EQ(height(QStringLiteral("failed")), 55);
    EXPECT_EQ(height(QStringLiteral("worked")), 31);
    // A missing own picture leaves no gap, as a design's does.
    EXPECT_EQ(height(QStringLiteral("gone")), 30);
}

TEST_F(ReportPaint, DescriptionAddsItsHeightAndBlankSectionsAddNone)
{
    AddProcesses("SRV1", {"sshd"});
    oView.DesignItem()->SetTitle(QStringLiteral("$!PROCESS_NAME!$"));
    oView.DesignItem()->SetDescription(
        QStringLiteral("$Session ID: !SESSION_ID!$\r\n$User: !USER_NAME!$\r\n$x!NONE!$"));
    oView.RefreshFilter(true);
    TDisplayItem* e = Entry("sshd");
    const int iTwoLines = oView.DrawItem(0, e, false, true);
    oView.DesignItem()->SetDescription(QStringLiteral("$Session ID: !SESSION_ID!$\r\n$x!NONE!$"));
    const int iOneLine = oView.DrawItem(0, e, false, true);
    EXPECT_GT(iOneLine, 30);
    oView.DesignItem()->SetDescription(QStringLiteral("a\r\nb\rc"));
    const int iThreeLines = oView.DrawItem(0, e, false, true);
    // Each line break (CR LF or CR alone) adds one line of the same height.
    EXPECT_GT(iTwoLines, iOneLine);
    EXPECT_EQ(iThreeLines - iTwoLines, iTwoLines - iOneLine);
    oView.DesignItem()->SetDescription(QStringLiteral("$!NONE!$"));
    EXPECT_EQ(oView.DrawItem(0, e, false, true), 30);
}

TEST_F(ReportPaint, PaintDrawsCardsFromTheScrollPositionOnBackground)
{
    Flat(3);
    oView.SetActivePosition(1);
    // The application's palette, and one whose every role has a colour of its own.
    QPalette oOwn;
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, QColor(0x101010)},        {QPalette::Base, QColor(0x202020)},
        {QPalette::AlternateBase, QColor(0x303030)}, {QPalette::Mid, QColor(0x404040)},
        {QPalette::Text, QColor(0xE0E0E0)},          {QPalette::Highlight, QColor(0x2050A0)}};
    for (const auto& [eRole, oColour] : roles)
        oOwn.setColor(eRole, oColour);
    for (const QPalette& oPalette : {oView.palette(), oOwn}) {
        oView.setPalette(oPalette);
        const TReportColours c = ReportColours(oPalette, false);
        const QImage oShot = Paint();
        // Compared as 8-bit colours, as the picture holds them.
        const auto at = [&oShot](int x, int y) { return QColor(oShot.pixel(x, y)); };
        const auto rgb = [](const QColor& o) { return QColor(o.rgb()); };
        EXPECT_EQ(at(200, 0), rgb(c.Outline));      // outline
        EXPECT_EQ(at(200, 15), rgb(c.Card));        // card
        EXPECT_EQ(at(200, 45), rgb(c.ActiveCard));  // active card
        EXPECT_EQ(at(0, 45), rgb(c.Outline));       // left edge
        EXPECT_EQ(at(200, 90), rgb(c.Outline));     // bottom of the last card
        EXPECT_EQ(at(200, 200), rgb(c.Background)); // background below
    }
    EXPECT_EQ(At(2)->BoxRect(), (TRect{0, 60, 399, 90}));
    // The roles each colour comes from; with the keyboard, the active card is
    // tinted with the highlight and stays nearer the card than the highlight.
    const TReportColours c = ReportColours(oOwn, false);
    EXPECT_EQ(c.Background, QColor(0x101010));
    EXPECT_EQ(c.Card, QColor(0x202020));
    EXPECT_EQ(c.ActiveCard, QColor(0x303030));
    EXPECT_EQ(c.Outline, QColor(0x404040));
    EXPECT_EQ(c.Text, QColor(0xE0E0E0));
    const QColor oFocused = ReportColours(oOwn, true).ActiveCard;
    EXPECT_NE(oFocused, c.Card);
    EXPECT_GT(oFocused.blue(), c.Card.blue());
    EXPECT_LT(oFocused.blue(), 0xA0);
}

TEST_F(ReportPaint, ScrollRangeCountsTheLastScreenful)
{
    // 30-pixel cards in a 300-pixel control: ten fit whole.
    Flat(10);
    EXPECT_EQ(oView.MaxPosition(), 0);
    EXPECT_TRUE(oView.findChild<QScrollBar*>()->isHidden());
    Flat(15); // 25 rows in all
    ASSERT_EQ(Shown(), 25);
    EXPECT_EQ(oView.MaxPosition(), 15);
    QScrollBar* poBar = oView.findChild<QScrollBar*>();
    EXPECT_FALSE(poBar->isHidden());
    EXPECT_EQ(poBar->maximum(), 15);
    // The buffer keeps its width until the next resize.
    EXPECT_EQ(At(24)->BoxRect().Right, 399);
    oView.resize(401, 300);
    Paint();
    EXPECT_EQ(At(0)->BoxRect().Right, 401 - poBar->sizeHint().width() - 1);
    EXPECT_EQ(poBar->geometry(),
              QRect(401 - poBar->sizeHint().width(), 0, poBar->sizeHint().width(), 300));
    // A search that leaves fewer entries lowers the range and the position.
    poBar->setValue(15);
    oView.Search(QStringLiteral("*p01*"));
    EXPECT_EQ(oView.MaxPosition(), 0);
    EXPECT_EQ(oView.Position(), 0);
}

TEST_F(ReportPaint, OnlyTheTopScreenfulIsDrawn)
{
    Flat(40);
    Paint();
    // Cards below the first one past the bottom keep their last measurement
    // (made from the end by the scroll range), not a place on screen.
    EXPECT_EQ(At(10)->BoxRect().Top, 300);
    EXPECT_TRUE(At(11)->BoxRect().IsEmpty());
    oView.findChild<QScrollBar*>()->setValue(5);
    Paint();
    EXPECT_EQ(At(5)->BoxRect().Top, 0);
    EXPECT_EQ(oView.Position(), 5);
}

} // namespace

/*
 * Drives an animated icon that draws the frames of an image list into a buffer and paints itself
 * from there. The test frames carry their number in their colour, and ShownFrame reads it back
 * from the buffer. Tests that call AdvanceFrame by hand run no event loop, so the icon's own timer
 * cannot add a tick between their steps; one test lets the timer do the work.
 */
#include "BusyIconUnit.h"
#include "ControlGlyphsUnit.h"
#include "ImageListUnit.h"

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Frame i is a solid colour whose red channel is 10 * (i + 1), with a
// transparent pixel at (1, 1) where the background colour shows.
std::unique_ptr<TImageList> NumberedFrames(int iCount, int iSize = 24)
{
    auto poList = std::make_unique<TImageList>(iSize, iSize);
    for (int i = 0; i < iCount; ++i) {
        QImage oImage(iSize, iSize, QImage::Format_ARGB32);
        // Red stays within 255 up to frame 24, which gives 250, so a list can hold at most 25 such
        // frames.
        oImage.fill(QColor(10 * (i + 1), 0, 0));
        oImage.setPixelColor(1, 1, Qt::transparent);
        poList->Add(QPixmap::fromImage(oImage));
    }
    return poList;
}

// Reads a pixel away from the transparent one: red 120 gives 120 / 10 - 1 = 11. A tick must have
// drawn the buffer before.
int ShownFrame(const TBusyIcon& oIcon) { return oIcon.Buffer().pixelColor(5, 5).red() / 10 - 1; }

TEST(BusyIcon, DefaultsOfTheProgram)
{
    TBusyIcon oIcon;
    EXPECT_EQ(oIcon.Color(), QColor(0xFFFFFF));
    EXPECT_EQ(oIcon.Interval(), 80u);
    EXPECT_EQ(oIcon.ImageList(), nullptr);
    EXPECT_EQ(oIcon.NextFrame(), 0);
}

TEST(BusyIcon, TwelveFramesCycleAndStartAgain)
{
    auto poFrames = NumberedFrames(12);
    TBusyIcon oIcon;
    oIcon.SetImageList(poFrames.get());
    std::vector<int> oShown;
    // A tick draws the next frame and then moves on, so the first tick shows 0 and the thirteenth
    // shows 0 again.
    for (int i = 0; i < 14; ++i) {
        oIcon.AdvanceFrame();
        oShown.push_back(ShownFrame(oIcon));
    }
    EXPECT_EQ(oShown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1}));
}

TEST(BusyIcon, ImageListSetsTheSizeAndNoneKeepsIt)
{
    auto poFrames = NumberedFrames(3);
    TBusyIcon oIcon;
    oIcon.resize(100, 40);
    oIcon.SetImageList(poFrames.get());
    EXPECT_EQ(oIcon.size(), QSize(24, 24));
    EXPECT_EQ(oIcon.Buffer().size(), QSize(24, 24));
    oIcon.SetImageList(nullptr);
    EXPECT_EQ(oIcon.size(), QSize(24, 24));
    EXPECT_EQ(oIcon.ImageList(), nullptr);
}

TEST(BusyIcon, NoListOrEmptyListDrawsNothing)
{
    TBusyIcon oIcon;
    oIcon.AdvanceFrame();
    EXPECT_EQ(oIcon.NextFrame(), 0);
    EXPECT_TRUE(oIcon.Buffer().isNull());
    TImageList oEmpty(24, 24);
    // Without a list there is no buffer at all; with an empty one there is a buffer that stays
    // transparent, not even filled with the background colour.
    oIcon.SetImageList(&oEmpty);
    oIcon.AdvanceFrame();
    EXPECT_EQ(oIcon.NextFrame(), 0);
    EXPECT_EQ(oIcon.Buffer().pixelColor(5, 5).alpha(), 0);
}

TEST(BusyIcon, BackgroundColourShowsThroughAndPaintCopiesTheBuffer)
{
    auto poFrames = NumberedFrames(2);
    TBusyIcon oIcon;
    oIcon.SetImageList(poFrames.get());
    oIcon.SetColor(QColor(0x00FF00));
    oIcon.AdvanceFrame();
    EXPECT_EQ(oIcon.Buffer().pixelColor(1, 1), QColor(0x00FF00));
    // grab paints the widget. Red 10 is frame 0, though frame 1 comes next, so painting does not
    // advance the animation.
    const QImage oShot = oIcon.grab().toImage();
    EXPECT_EQ(oShot.pixelColor(5, 5), QColor(10, 0, 0));
    EXPECT_EQ(oShot.pixelColor(1, 1), QColor(0x00FF00));
    // A repaint between ticks shows the same frame again.
    EXPECT_EQ(oIcon.grab().toImage().pixelColor(5, 5), QColor(10, 0, 0));
}

TEST(BusyIcon, TimerRunsFromConstructionEvenHidden)
{
    auto poFrames = NumberedFrames(12);
    TBusyIcon oIcon;
    oIcon.SetInterval(5);
    EXPECT_EQ(oIcon.Interval(), 5u);
    oIcon.SetImageList(poFrames.get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return oIcon.NextFrame() >= 2; }, 5000));
    EXPECT_FALSE(oIcon.isVisible());
    // Interval 0 stops the animation; a new interval starts it again.
    oIcon.SetInterval(0);
    const int iStopped = oIcon.NextFrame();
    // 30 ms would hold six ticks of 5 ms if the timer still ran.
    QTest::qWait(30);
    EXPECT_EQ(oIcon.NextFrame(), iStopped);
    oIcon.SetInterval(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return oIcon.NextFrame() != iStopped; }, 5000));
}

TEST(BusyIcon, ProgramFramesAreTwelveDistinctPictures)
{
    auto poFrames = MakeBusyFrames();
    ASSERT_EQ(poFrames->Count(), 12);
    EXPECT_EQ(poFrames->Size(), QSize(24, 24));
    // Neighbours are compared, so a frame that repeats the one before it fails.
    for (int i = 1; i < 12; ++i)
        EXPECT_NE(poFrames->Image(i).toImage(), poFrames->Image(i - 1).toImage()) << i;
    auto poGlyphs = MakeReportGlyphs();
    ASSERT_EQ(poGlyphs->Count(), 4);
    EXPECT_EQ(poGlyphs->Size(), QSize(16, 16));
    for (int i = 1; i < 4; ++i)
        EXPECT_NE(poGlyphs->Image(i).toImage(), poGlyphs->Image(i - 1).toImage()) << i;
}

} // namespace

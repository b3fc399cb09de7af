/*
 * Checks the arithmetic that places an entry's boxes, picture, text and card, using fixed sizes
 * and no painting. Tables of cases feed LayoutBoxes for the horizontal places and LayoutCard for
 * the height and the top of the text; the rounding, text size and card outline helpers are checked
 * on their own.
 */
#include "ReportLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace ReportLayout;

const QSize Glyph16(16, 16);
const QSize NoGlyphs;
const QSize NoPicture;

// The left edges run on from the indent. A group's expand box stands at the indent and the next
// item follows its width plus 4; without an expand box the first item starts 10 right of the
// indent. A check box also takes its width plus 4, a picture its width plus 8. For the first leaf:
// 30 + 10 = 40, 40 + 16 + 4 = 60, 60 + 16 + 8 = 84.
struct BoxesCase {
    const char* sName;
    int iIndent;
    bool bHasChildren;
    bool bMultiSelect;
    QSize glyphSize;
    QSize pictureSize;
    int iDropLeft;    // -1: no expand box
    int iSelectLeft;  // -1: no check box
    int iPictureLeft; // -1: no picture
    int iTextLeft;
};

TEST(ReportLayout, BoxesAndPictureStartWhereTheCardsSay)
{
    const std::vector<BoxesCase> oCases = {
        {"leaf-one-level-ticks", 30, false, true, Glyph16, QSize(16, 16), -1, 40, 60, 84},
        {"group-top-level-ticks", 0, true, true, Glyph16, QSize(16, 16), 0, 20, 40, 64},
        {"leaf-no-multiselect", 30, false, false, Glyph16, NoPicture, -1, -1, -1, 40},
        {"group-no-multiselect", 0, true, false, Glyph16, QSize(32, 24), 0, -1, 20, 60},
        {"no-glyph-list-group", 25, true, true, NoGlyphs, NoPicture, -1, -1, -1, 35},
        {"larger-glyphs", 5, true, true, QSize(20, 18), NoPicture, 5, 29, -1, 53},
    };
    for (const BoxesCase& c : oCases) {
        const int iTop = 100;
        const TEntryBoxes b = LayoutBoxes(iTop, c.iIndent, c.bHasChildren, c.bMultiSelect,
                                          c.glyphSize, c.pictureSize);
        SCOPED_TRACE(c.sName);
        // Zero is a real place, the expand box of a top-level group, so only a negative value
        // means that there is no box.
        if (c.iDropLeft < 0)
            EXPECT_TRUE(b.DropRect.isEmpty());
        else {
            EXPECT_EQ(b.DropRect.left(), c.iDropLeft);
            EXPECT_EQ(b.DropRect.top(), iTop + 8);
            // QRect's right() is normally left + width - 1; here the edge lies a full glyph width
            // from the left, so it has to be read as the end just past the glyph.
            EXPECT_EQ(b.DropRect.right(), c.iDropLeft + c.glyphSize.width());
            EXPECT_EQ(b.DropRect.bottom(), iTop + 8 + c.glyphSize.height());
        }
        if (c.iSelectLeft < 0)
            EXPECT_TRUE(b.SelectRect.isEmpty());
        else {
            EXPECT_EQ(b.SelectRect.left(), c.iSelectLeft);
            EXPECT_EQ(b.SelectRect.top(), iTop + 8);
            EXPECT_EQ(b.SelectRect.right(), c.iSelectLeft + c.glyphSize.width());
        }
        if (c.iPictureLeft < 0)
            EXPECT_TRUE(b.PictureRect.isEmpty());
        else
            EXPECT_EQ(b.PictureRect.topLeft(), QPoint(c.iPictureLeft, iTop + 8));
        EXPECT_EQ(b.iTextLeft, c.iTextLeft);
    }
}

struct CardCase {
    const char* sName;
    int iTextHeight;
    int iPictureHeight; // -1: none
    int iHeight;
    int iTextTopOffset;
};

// A picture taller than the text gives its height plus 15, with the text centred: 16 + 15 = 31,
// and (31 - 14) / 2 = 8.5 becomes 8. Otherwise the text height plus 6 counts, or plus 10 without a
// picture, and never less than 30.
TEST(ReportLayout, CardHeightAndTextTop)
{
    const std::vector<CardCase> oCases = {
        {"picture16-T14-half-rounds-down-to-even", 14, 16, 31, 8},
        {"picture16-T13-exact", 13, 16, 31, 9},
        {"picture16-T12-half-rounds-up-to-even", 12, 16, 31, 10},
        {"picture16-T16-not-taller-raised-to-30", 16, 16, 30, 6},
        {"picture16-T40-text-taller", 40, 16, 46, 6},
        {"picture48-T20", 20, 48, 63, 22},
        {"no-picture-T14-raised-to-30", 14, -1, 30, 8},
        {"no-picture-T20-exactly-30", 20, -1, 30, 8},
        {"no-picture-T35", 35, -1, 45, 8},
        {"picture0-counts-as-picture", 1, 0, 30, 6},
    };
    for (const CardCase& c : oCases) {
        const TCardGeometry g = LayoutCard(50, c.iTextHeight, c.iPictureHeight);
        EXPECT_EQ(g.iHeight, c.iHeight) << c.sName;
        EXPECT_EQ(g.iTextTop, 50 + c.iTextTopOffset) << c.sName;
    }
}

TEST(ReportLayout, TextHeightAndWidths)
{
    EXPECT_EQ(TextHeight(13, 0, false), 14);
    EXPECT_EQ(TextHeight(13, 26, true), 41);
    EXPECT_EQ(TitleWidth(400, 60), 280);
    EXPECT_EQ(DescriptionWidth(400, 60), 340);
}

TEST(ReportLayout, HalfToEvenRounding)
{
    // Each pair is n and n / 2, with halves going to the even neighbour: 19 gives 10 where integer
    // division gives 9, and -3 gives -2.
    const std::vector<std::pair<int, int>> oCases = {
        {17, 8}, {18, 9}, {19, 10}, {21, 10}, {23, 12}, {0, 0}, {1, 0}, {3, 2}, {-1, 0}, {-3, -2}};
    for (auto [n, q] : oCases)
        EXPECT_EQ(HalfToEven(n), q) << n;
}

// The bottom is top plus height and belongs to the rectangle, so a card of height 30 covers 31
// rows and the next one starts on its last.
TEST(ReportLayout, CardRectEndsOneShortOfTheWidthAndSharesItsBottomLine)
{
    EXPECT_EQ(CardRect(0, 200, 30), QRect(QPoint(0, 0), QPoint(199, 30)));
    EXPECT_EQ(CardRect(30, 200, 30).top(), CardRect(0, 200, 30).bottom());
}

} // namespace

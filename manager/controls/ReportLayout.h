#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Pure geometry of one report entry's card. Rectangles are built from their
// corner points, so right and bottom are the edges as laid out; a box that is
// not laid out is an empty QRect().
namespace ReportLayout {

constexpr int BoxTop = 8;            // card top to boxes and picture
constexpr int BoxGap = 4;            // after the expand box and the check box
constexpr int NoExpandBoxSpace = 10; // left of the contents without expand box
constexpr int PictureGap = 8;
constexpr int TextPadWithDescription = 2;
constexpr int TextPadTitleOnly = 1;
constexpr int PlainCardPad = 10; // card without picture: text + 10
constexpr int PlainTextTop = 8;
constexpr int TallPictureCardPad = 15;
constexpr int ShortPictureCardPad = 6;
constexpr int ShortPictureTextTop = 6;
constexpr int MinCardHeight = 30;

// Where the boxes and the picture of an entry go. glyphSize is empty without
// a glyph list, pictureSize empty without a loaded picture.
struct TEntryBoxes {
    QRect DropRect;
    QRect SelectRect;
    QRect PictureRect;
    int iTextLeft = 0;
};

TEntryBoxes LayoutBoxes(int iTop, int iIndent, bool bHasChildren, bool bMultiSelect,
                        QSize glyphSize, QSize pictureSize);

// Widths the title and the description wrap in: the title keeps as much
// room on the right as the contents start from the left.
int TitleWidth(int iBufferWidth, int iTextLeft);
int DescriptionWidth(int iBufferWidth, int iTextLeft);

// Text height T from the measured title and description heights.
int TextHeight(int iTitleHeight, int iDescriptionHeight, bool bHasDescription);

struct TCardGeometry {
    int iHeight = 0;
    int iTextTop = 0;
};

// Card height and text top; iPictureHeight < 0 means no picture.
TCardGeometry LayoutCard(int iTop, int iTextHeight, int iPictureHeight);

// The whole card as a hit rectangle: (0, top) to (W - 1, top + h).
QRect CardRect(int iTop, int iBufferWidth, int iHeight);

// Rounds n / 2 to the nearest integer, a half to the even neighbour.
int HalfToEven(int n);

} // namespace ReportLayout

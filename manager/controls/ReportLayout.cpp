/*
 * Computes a card in two stages from its arguments alone, keeping no state. LayoutBoxes moves x
 * past the boxes and the picture to find the left edge of the text, from which the wrap widths
 * follow. Text measured at those widths goes through TextHeight into LayoutCard, so the boxes have
 * to be laid out first.
 */
#include "ReportLayout.h"

namespace ReportLayout {

namespace {
// QRect counts both corner points as inside, so the result is one pixel wider and higher than the
// differences.
QRect Corners(int iLeft, int iTop, int iRight, int iBottom)
{
    return QRect(QPoint(iLeft, iTop), QPoint(iRight, iBottom));
}
} // namespace

TEntryBoxes LayoutBoxes(int iTop, int iIndent, bool bHasChildren, bool bMultiSelect,
                        QSize glyphSize, QSize pictureSize)
{
    TEntryBoxes oBoxes;
    const bool bGlyphs = !glyphSize.isEmpty();
    const int GW = glyphSize.width();
    const int GH = glyphSize.height();
    // With indent 25, glyphs 16 wide and both boxes, DropRect starts at 25, SelectRect at 45 and,
    // without a picture, the text at 65.
    int x = iIndent;
    if (bHasChildren && bGlyphs) {
        oBoxes.DropRect = Corners(x, iTop + BoxTop, x + GW, iTop + BoxTop + GH);
        x += GW + BoxGap;
    } else
        x += NoExpandBoxSpace;
    if (bMultiSelect && bGlyphs) {
        oBoxes.SelectRect = Corners(x, iTop + BoxTop, x + GW, iTop + BoxTop + GH);
        x += GW + BoxGap;
    }
    if (!pictureSize.isEmpty()) {
        oBoxes.PictureRect = QRect(QPoint(x, iTop + BoxTop), pictureSize);
        x += pictureSize.width() + PictureGap;
    }
    oBoxes.iTextLeft = x;
    return oBoxes;
}

int TitleWidth(int iBufferWidth, int iTextLeft) { return iBufferWidth - 2 * iTextLeft; }

int DescriptionWidth(int iBufferWidth, int iTextLeft) { return iBufferWidth - iTextLeft; }

int TextHeight(int iTitleHeight, int iDescriptionHeight, bool bHasDescription)
{
    return bHasDescription ? iTitleHeight + iDescriptionHeight + TextPadWithDescription
                           : iTitleHeight + TextPadTitleOnly;
}

int HalfToEven(int n)
{
    int q = n / 2;
    const int r = n % 2;
    if (r != 0) {
        // n / 2 truncated toward zero; the exact value lies half a step away.
        const int iOther = r > 0 ? q + 1 : q - 1;
        // 5 stays at 2, 7 goes from 3 to 4, and -3 from -1 to -2.
        if (q % 2 != 0)
            q = iOther;
    }
    return q;
}

TCardGeometry LayoutCard(int iTop, int iTextHeight, int iPictureHeight)
{
    TCardGeometry oCard;
    if (iPictureHeight >= 0) {
        if (iTextHeight < iPictureHeight) {
            oCard.iHeight = iPictureHeight + TallPictureCardPad;
            // Picture 32 and text 20 give height 47 and a text offset of 14, from 13.5.
            oCard.iTextTop = iTop + HalfToEven(iPictureHeight + TallPictureCardPad - iTextHeight);
        } else {
            oCard.iHeight = iTextHeight + ShortPictureCardPad;
            oCard.iTextTop = iTop + ShortPictureTextTop;
        }
    } else {
        oCard.iHeight = iTextHeight + PlainCardPad;
        oCard.iTextTop = iTop + PlainTextTop;
    }
    // Raised after the text top is set, so the text of a low card isn't centred again.
    if (oCard.iHeight < MinCardHeight)
        oCard.iHeight = MinCardHeight;
    return oCard;
}

QRect CardRect(int iTop, int iBufferWidth, int iHeight)
{
    return Corners(0, iTop, iBufferWidth - 1, iTop + iHeight);
}

} // namespace ReportLayout

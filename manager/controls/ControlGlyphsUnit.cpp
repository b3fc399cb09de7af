#include "ControlGlyphsUnit.h"

#include "ImageListUnit.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace {

const QColor BoxBorder(0x8A8A8A);
const QColor BoxFill(0xFFFFFF);
const QColor TickFill(0x2B6CC4);
const QColor TickBorder(0x1F559E);
const QColor TickMark(0xFFFFFF);
const QColor Chevron(0x4A4A4A);
const QColor SpokeColor(0x3A6EA5);

QPixmap BlankGlyph(int iSize)
{
    QPixmap oPixmap(iSize, iSize);
    oPixmap.fill(Qt::transparent);
    return oPixmap;
}

QPixmap CheckBoxGlyph(bool bTicked)
{
    QPixmap oPixmap = BlankGlyph(ReportGlyphSize);
    QPainter oPainter(&oPixmap);
    oPainter.setRenderHint(QPainter::Antialiasing);
    const QRectF oBox(1.5, 1.5, 13, 13);
    oPainter.setPen(QPen(bTicked ? TickBorder : BoxBorder, 1));
    oPainter.setBrush(bTicked ? TickFill : BoxFill);
    oPainter.drawRoundedRect(oBox, 2.5, 2.5);
    if (bTicked) {
        QPainterPath oMark;
        oMark.moveTo(4.5, 8.2);
        oMark.lineTo(7.0, 10.8);
        oMark.lineTo(11.6, 5.2);
        oPainter.setPen(QPen(TickMark, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        oPainter.setBrush(Qt::NoBrush);
        oPainter.drawPath(oMark);
    }
    return oPixmap;
}

QPixmap GroupGlyph(bool bExpanded)
{
    QPixmap oPixmap = BlankGlyph(ReportGlyphSize);
    QPainter oPainter(&oPixmap);
    oPainter.setRenderHint(QPainter::Antialiasing);
    oPainter.setPen(QPen(Chevron, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath oPath;
    if (bExpanded) {
        oPath.moveTo(4.0, 6.0);
        oPath.lineTo(8.0, 10.0);
        oPath.lineTo(12.0, 6.0);
    } else {
        oPath.moveTo(6.0, 4.0);
        oPath.lineTo(10.0, 8.0);
        oPath.lineTo(6.0, 12.0);
    }
    oPainter.drawPath(oPath);
    return oPixmap;
}

QPixmap BusyFrame(int iFrame)
{
    QPixmap oPixmap = BlankGlyph(BusyFrameSize);
    QPainter oPainter(&oPixmap);
    oPainter.setRenderHint(QPainter::Antialiasing);
    const double dCentre = BusyFrameSize / 2.0;
    for (int iSpoke = 0; iSpoke < BusyFrameCount; ++iSpoke) {
        // The spoke of this frame is the head; the ones behind it fade out.
        const int iAge = (iFrame - iSpoke + BusyFrameCount) % BusyFrameCount;
        QColor oColor = SpokeColor;
        oColor.setAlphaF(std::max(0.15, 1.0 - iAge * 0.11));
        oPainter.setPen(QPen(oColor, 2.4, Qt::SolidLine, Qt::RoundCap));
        const double dAngle = iSpoke * 2.0 * M_PI / BusyFrameCount - M_PI / 2.0;
        const double dCos = std::cos(dAngle);
        const double dSin = std::sin(dAngle);
        oPainter.drawLine(QPointF(dCentre + 5.0 * dCos, dCentre + 5.0 * dSin),
                          QPointF(dCentre + 10.0 * dCos, dCentre + 10.0 * dSin));
    }
    return oPixmap;
}

} // namespace

std::unique_ptr<TImageList> MakeReportGlyphs()
{
    auto poList = std::make_unique<TImageList>(ReportGlyphSize, ReportGlyphSize);
    poList->Add(CheckBoxGlyph(true));
    poList->Add(CheckBoxGlyph(false));
    poList->Add(GroupGlyph(true));
    poList->Add(GroupGlyph(false));
    return poList;
}

std::unique_ptr<TImageList> MakeBusyFrames()
{
    auto poList = std::make_unique<TImageList>(BusyFrameSize, BusyFrameSize);
    for (int iFrame = 0; iFrame < BusyFrameCount; ++iFrame)
        poList->Add(BusyFrame(iFrame));
    return poList;
}

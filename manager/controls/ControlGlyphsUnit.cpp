/*
 * Draws the small pictures of the controls in code instead of loading them. PaintReportGlyph is
 * the common route for the report's glyphs: it fits the painter to the place and hands on to
 * PaintCheckBox or PaintGroupBox, and MakeReportGlyphs runs it once per glyph to fill a list. The
 * busy frames come from BusyFrame and use a fixed spoke colour, so they do not follow the palette.
 */
#include "ControlGlyphsUnit.h"

#include "ImageListUnit.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <cmath>

namespace {

const QColor SpokeColor(0x3A6EA5);

// A new QPixmap has undefined contents; the fill also gives it the transparency the antialiased
// edges blend into.
QPixmap BlankGlyph(int iSize)
{
    QPixmap oPixmap(iSize, iSize);
    oPixmap.fill(Qt::transparent);
    return oPixmap;
}

// dA is the share of a: black over white at 0.6 gives 0.4 per channel, a dark grey. Alpha is not
// mixed; the result is opaque.
QColor Mix(const QColor& a, const QColor& b, double dA)
{
    return QColor::fromRgbF(float(a.redF() * dA + b.redF() * (1 - dA)),
                            float(a.greenF() * dA + b.greenF() * (1 - dA)),
                            float(a.blueF() * dA + b.blueF() * (1 - dA)));
}

void PaintCheckBox(QPainter& oPainter, bool bTicked, const QPalette& oPalette)
{
    // The half-unit edges make the one-unit pen cover whole pixels at 16 by 16: the outline runs
    // from 1 to 15.
    const QRectF oBox(1.5, 1.5, 13, 13);
    const QColor oHighlight = oPalette.color(QPalette::Highlight);
    oPainter.setPen(QPen(bTicked ? oHighlight : BoxBorderColour(oPalette), 1));
    oPainter.setBrush(bTicked ? oHighlight : oPalette.color(QPalette::Base));
    oPainter.drawRoundedRect(oBox, 2.5, 2.5);
    if (bTicked) {
        QPainterPath oMark;
        oMark.moveTo(4.5, 8.2);
        oMark.lineTo(7.0, 10.8);
        oMark.lineTo(11.6, 5.2);
        oPainter.setPen(QPen(oPalette.color(QPalette::HighlightedText), 1.9, Qt::SolidLine,
                             Qt::RoundCap, Qt::RoundJoin));
        // drawPath would otherwise fill the open tick with the box's brush.
        oPainter.setBrush(Qt::NoBrush);
        oPainter.drawPath(oMark);
    }
}

// A box with a minus (open) or a plus (closed), as group boxes are drawn.
void PaintGroupBox(QPainter& oPainter, bool bExpanded, const QPalette& oPalette)
{
    oPainter.setPen(QPen(BoxBorderColour(oPalette), 1));
    oPainter.setBrush(oPalette.color(QPalette::Base));
    oPainter.drawRect(QRectF(2.5, 2.5, 11, 11));
    // Flat caps end the bars exactly at 5 and 11, centred on 8 like the box.
    oPainter.setPen(QPen(oPalette.color(QPalette::Text), 1.6, Qt::SolidLine, Qt::FlatCap));
    oPainter.drawLine(QPointF(5.0, 8.0), QPointF(11.0, 8.0));
    if (!bExpanded)
        oPainter.drawLine(QPointF(8.0, 5.0), QPointF(8.0, 11.0));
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
        // Age 0 is opaque, age 1 has 0.89 and age 7 has 0.23; from age 8 on the floor of 0.15
        // holds, where the formula would go on below zero.
        oColor.setAlphaF(std::max(0.15, 1.0 - iAge * 0.11));
        oPainter.setPen(QPen(oColor, 2.4, Qt::SolidLine, Qt::RoundCap));
        // Spoke 0 points up, and as y grows downwards the spokes follow clockwise: spoke 3 of 12
        // lies at 0 degrees, to the right.
        const double dAngle = iSpoke * 2.0 * M_PI / BusyFrameCount - M_PI / 2.0;
        const double dCos = std::cos(dAngle);
        const double dSin = std::sin(dAngle);
        oPainter.drawLine(QPointF(dCentre + 5.0 * dCos, dCentre + 5.0 * dSin),
                          QPointF(dCentre + 10.0 * dCos, dCentre + 10.0 * dSin));
    }
    return oPixmap;
}

} // namespace

QColor BoxBorderColour(const QPalette& Palette)
{
    return Mix(Palette.color(QPalette::Text), Palette.color(QPalette::Base), 0.6);
}

void PaintReportGlyph(QPainter& Painter, const QRect& Place, TReportGlyph Glyph,
                      const QPalette& Palette)
{
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    // Moving before scaling keeps the offset in the caller's units; the other order would scale it
    // too.
    Painter.translate(Place.topLeft());
    Painter.scale(Place.width() / double(ReportGlyphSize),
                  Place.height() / double(ReportGlyphSize));
    switch (Glyph) {
    case rgChecked:
    case rgUnchecked:
        PaintCheckBox(Painter, Glyph == rgChecked, Palette);
        break;
    case rgExpanded:
    case rgCollapsed:
        PaintGroupBox(Painter, Glyph == rgExpanded, Palette);
        break;
    }
    Painter.restore();
}

std::unique_ptr<TImageList> MakeReportGlyphs()
{
    auto poList = std::make_unique<TImageList>(ReportGlyphSize, ReportGlyphSize);
    const QPalette oPalette;
    // The order must match the values of TReportGlyph, which serve as indexes into this list.
    for (TReportGlyph eGlyph : {rgChecked, rgUnchecked, rgExpanded, rgCollapsed}) {
        QPixmap oPixmap = BlankGlyph(ReportGlyphSize);
        QPainter oPainter(&oPixmap);
        PaintReportGlyph(oPainter, QRect(0, 0, ReportGlyphSize, ReportGlyphSize), eGlyph, oPalette);
        oPainter.end();
        poList->Add(oPixmap);
    }
    return poList;
}

std::unique_ptr<TImageList> MakeBusyFrames()
{
    auto poList = std::make_unique<TImageList>(BusyFrameSize, BusyFrameSize);
    for (int iFrame = 0; iFrame < BusyFrameCount; ++iFrame)
        poList->Add(BusyFrame(iFrame));
    return poList;
}

#pragma once

#include <memory>

class QColor;
class QPainter;
class QPalette;
class QRect;
class TImageList;

// Glyph indexes of the report's glyph list.
enum TReportGlyph {
    rgChecked = 0,
    rgUnchecked = 1,
    rgExpanded = 2,
    rgCollapsed = 3,
};

constexpr int ReportGlyphSize = 16;
constexpr int BusyFrameSize = 24;
constexpr int BusyFrameCount = 12;

// Paints Glyph into Place (drawn for 16 by 16, scaled to Place) in the
// colours of Palette: boxes in its base colour with a line between its text
// and base colours, a tick in its highlight colours, so that they read in a
// light, a dark and a high-contrast theme alike.
void PaintReportGlyph(QPainter& Painter, const QRect& Place, TReportGlyph Glyph,
                      const QPalette& Palette);
// The line around a box: between Palette's text and base colours.
QColor BoxBorderColour(const QPalette& Palette);

// The report's glyph list: ticked and empty check box, open and closed
// group, 16 by 16, in the application's palette.
std::unique_ptr<TImageList> MakeReportGlyphs();

// The busy indicator's twelve frames of 24 by 24: a ring of spokes whose
// brightest spoke turns one step per frame.
std::unique_ptr<TImageList> MakeBusyFrames();

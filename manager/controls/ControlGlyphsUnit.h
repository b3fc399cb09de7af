#pragma once

#include <memory>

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

// The report's glyph list: ticked and empty check box, open and closed
// group, 16 by 16, drawn by code so that they follow no theme.
std::unique_ptr<TImageList> MakeReportGlyphs();

// The busy indicator's twelve frames of 24 by 24: a ring of spokes whose
// brightest spoke turns one step per frame.
std::unique_ptr<TImageList> MakeBusyFrames();

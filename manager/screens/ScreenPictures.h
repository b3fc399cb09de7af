#pragma once
// The pictures built into the program: glyph and busy-frame strips cut into
// image lists, and the paths of the report pictures beside the program.
#include <QString>
#include <memory>

class TImageList;

// The report's four 16 x 16 glyphs: ticked box, empty box, open and closed group.
std::unique_ptr<TImageList> LoadReportGlyphs();
// The busy indicator's twelve 24 x 24 frames.
std::unique_ptr<TImageList> LoadBusyFrames();
// The program's folder followed by sRelative ("/ImageList/Computer.png").
QString ProgramPath(const QString& sRelative);

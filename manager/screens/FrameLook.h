#pragma once
// Small builders for the look that all screens share: white screens, grey
// title bars, grey step panels and the white bottom bar with its top line.
#include <QColor>

class QFrame;
class QLabel;
class QVBoxLayout;
class QString;
class QWidget;

namespace FrameLook {
// Background of the title bars and step panels: red, green and blue 240.
inline const QColor clPanel(240, 240, 240);

void PaintWhite(QWidget* w);
// A column without margins or spacing that stacks bars top to bottom in w.
QVBoxLayout* Column(QWidget* w);
void PaintColor(QWidget* w, const QColor& c);
void SetPixelSize(QWidget* w, int iPixels, bool bBold = false);
// A panel whose caption stands at its left, as the screens' title bars.
QLabel* TitleBar(const QString& sCaption, int iHeight, QWidget* parent);
// A grey panel without border for the numbered steps.
QFrame* StepPanel(QWidget* parent);
// The 45-pixel white bar at the bottom of a screen, with a line on top.
QFrame* BottomBar(QWidget* parent);
// A horizontal line along the top of a bar.
QFrame* TopLine(QWidget* parent);
// Makes the font of w smaller, down to 9 pixels, until sText fits iWidth:
// the platform's font is wider than the one the sizes were laid out for.
void FitFont(QWidget* w, const QString& sText, int iWidth);
// The large heading of the entry screens (19 px).
QLabel* Heading(const QString& sText, QWidget* parent);
} // namespace FrameLook

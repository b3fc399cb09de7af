#pragma once
// Small builders for the look that all screens share: white screens, grey
// title bars, grey step panels and the white bottom bar with its top line.
// "White" and "grey" are the palette's base and window colours, so that a
// dark or high-contrast theme gives its own, with its own text colours.
#include <QPalette>

class QFrame;
class QLabel;
class QVBoxLayout;
class QString;
class QWidget;

namespace FrameLook {
// The window's width that the screens' places were given for; the window
// may grow beyond it.
inline constexpr int iLayoutWidth = 451;

// Fills w with the colour of eRole; the text on it takes the colour made
// to be read there (Base: Text, Window: WindowText).
void PaintRole(QWidget* w, QPalette::ColorRole eRole);
// The screens' white: the base colour.
void PaintWhite(QWidget* w);
// The panels' grey: the window colour.
void PaintPanel(QWidget* w);
// A column without margins or spacing that stacks bars top to bottom in w.
QVBoxLayout* Column(QWidget* w);
void SetPixelSize(QWidget* w, int iPixels, bool bBold = false);
// A panel whose caption stands at its left, as the screens' title bars.
QLabel* TitleBar(const QString& sCaption, int iHeight, QWidget* parent);
// A grey panel without border for the numbered steps.
QFrame* StepPanel(QWidget* parent);
// The 45-pixel white bar at the bottom of a screen, with a line on top.
QFrame* BottomBar(QWidget* parent);
// A horizontal line along the top of a bar.
QFrame* TopLine(QWidget* parent);
// Keeps w as far from its parent's right edge as it was placed for a parent
// iParentWidth wide, when the parent grows wider: a button at the right end.
void AnchorRight(QWidget* w, int iParentWidth = iLayoutWidth);
// The same for w's right edge alone: w grows with its parent.
void StretchRight(QWidget* w, int iParentWidth = iLayoutWidth);
// Makes the font of w smaller, down to 9 pixels, until sText fits iWidth:
// the platform's font is wider than the one the sizes were laid out for.
void FitFont(QWidget* w, const QString& sText, int iWidth);
// The large heading of the entry screens (19 px).
QLabel* Heading(const QString& sText, QWidget* parent);
} // namespace FrameLook

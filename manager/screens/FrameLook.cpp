/*
 * Styles plain Qt widgets for the screens and keeps hand-placed ones in line when their parent
 * grows. The functions hold no shared state: the anchoring ones leave a TRightAnchor behind, which
 * watches the parent's resize events and sets the widget's geometry anew. Place and size a widget
 * before anchoring it, because that geometry is what the anchor records.
 */
#include "FrameLook.h"

#include <algorithm>

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Follows the parent's resizes for one placed widget; a child of the
// widget, so that it goes with it.
class TRightAnchor : public QObject {
public:
    TRightAnchor(QWidget* w, int iParentWidth, bool bStretch)
        : QObject(w), poWidget(w), oPlaced(w->geometry()), iParentWidth(iParentWidth),
          bStretch(bStretch)
    {
        // w must already have its parent here; it is the parent's resizes that are watched, not
        // those of w.
        w->parentWidget()->installEventFilter(this);
        Place();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            Place();
        // The event is only observed, so the parent still handles its own resize.
        return false;
    }

private:
    // Counts from the recorded geometry, not the current one, so repeated resizes never add up. A
    // button at left 370 in a parent laid out for 451 moves to 419 when the parent is 500 wide,
    // and is back at 370 at 451 or less.
    void Place()
    {
        // Never narrower or further left than placed.
        const int iGrowth = std::max(poWidget->parentWidget()->width() - iParentWidth, 0);
        QRect r = oPlaced;
        if (bStretch)
            r.setWidth(oPlaced.width() + iGrowth);
        else
            r.moveLeft(oPlaced.left() + iGrowth);
        poWidget->setGeometry(r);
    }

    QWidget* poWidget;
    QRect oPlaced;
    int iParentWidth;
    bool bStretch;
};
} // namespace

namespace FrameLook {

void AnchorRight(QWidget* w, int iParentWidth) { new TRightAnchor(w, iParentWidth, false); }
void StretchRight(QWidget* w, int iParentWidth) { new TRightAnchor(w, iParentWidth, true); }

void PaintRole(QWidget* w, QPalette::ColorRole eRole)
{
    w->setAutoFillBackground(true);
    w->setBackgroundRole(eRole);
}

void PaintWhite(QWidget* w) { PaintRole(w, QPalette::Base); }
void PaintPanel(QWidget* w) { PaintRole(w, QPalette::Window); }

QVBoxLayout* Column(QWidget* w)
{
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

void SetPixelSize(QWidget* w, int iPixels, bool bBold)
{
    QFont f = w->font();
    f.setPixelSize(iPixels);
    f.setBold(bBold);
    w->setFont(f);
}

QLabel* TitleBar(const QString& sCaption, int iHeight, QWidget* parent)
{
    auto* bar = new QLabel(sCaption, parent);
    bar->setFixedHeight(iHeight);
    bar->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PaintPanel(bar);
    SetPixelSize(bar, 11, true);
    return bar;
}

QFrame* StepPanel(QWidget* parent)
{
    auto* panel = new QFrame(parent);
    PaintPanel(panel);
    return panel;
}

QFrame* TopLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Set before StretchRight, which records it as the line's starting width.
    line->setGeometry(0, 0, iLayoutWidth, 2);
    StretchRight(line);
    return line;
}

QFrame* BottomBar(QWidget* parent)
{
    auto* bar = new QFrame(parent);
    bar->setFixedHeight(45);
    PaintWhite(bar);
    TopLine(bar)->setObjectName("Bevel3");
    return bar;
}

void FitFont(QWidget* w, const QString& sText, int iWidth)
{
    QFont f = w->font();
    // pixelSize() is -1 for a font sized in points; QFontInfo then gives the size in use. At 9
    // pixels the loop stops even if the text is still too wide.
    int iPixels = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    while (iPixels > 9 && QFontMetrics(f).horizontalAdvance(sText) > iWidth) {
        f.setPixelSize(--iPixels);
    }
    w->setFont(f);
}

QLabel* Heading(const QString& sText, QWidget* parent)
{
    auto* label = new QLabel(sText, parent);
    SetPixelSize(label, 19);
    // Comes after the font is set, since the size follows from it.
    label->adjustSize();
    return label;
}

} // namespace FrameLook

/*
 * Plays the pictures of a borrowed image list in a loop. The constructor starts the timer, but
 * ticks draw nothing until SetImageList has supplied a list and, with it, a sized buffer. Each
 * tick composes one frame off screen and asks for a repaint, which paintEvent serves from the
 * buffer alone.
 */
#include "BusyIconUnit.h"

#include "ImageListUnit.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {
constexpr unsigned DefaultInterval = 80;
const QColor DefaultColor(0xFFFFFF);
} // namespace

TBusyIcon::TBusyIcon(QWidget* AOwner) : QWidget(AOwner)
{
    poTimer = new QTimer(this);
    connect(poTimer, &QTimer::timeout, this, &TBusyIcon::AdvanceFrame);
    poBufferBitmap = new QImage();
    iBitmapIndex = 0;
    FColor = DefaultColor;
    poTimer->setInterval(static_cast<int>(DefaultInterval));
    poTimer->start();
}

TBusyIcon::~TBusyIcon()
{
    delete poTimer;
    delete poBufferBitmap;
}

void TBusyIcon::SetImageList(TImageList* poList)
{
    // A null list leaves size and buffer as they are, so the last frame stays on show while
    // AdvanceFrame returns early.
    if (poList) {
        setFixedSize(poList->Width(), poList->Height());
        *poBufferBitmap = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which a paint before the next tick would show.
        poBufferBitmap->fill(Qt::transparent);
    }
    FImageList = poList;
}

unsigned TBusyIcon::Interval() const { return static_cast<unsigned>(poTimer->interval()); }

// An interval of 0 stops the animation rather than spinning the timer
// without pause; any other value runs it again.
void TBusyIcon::SetInterval(unsigned iMilliseconds)
{
    // QTimer takes an int: 3000000000 becomes 2147483647 here instead of turning negative.
    poTimer->setInterval(static_cast<int>(std::min<unsigned>(iMilliseconds, INT_MAX)));
    if (iMilliseconds == 0)
        poTimer->stop();
    else if (!poTimer->isActive())
        poTimer->start();
}

void TBusyIcon::AdvanceFrame()
{
    if (!FImageList || FImageList->Count() == 0 || poBufferBitmap->isNull())
        return;
    {
        QPainter oPainter(poBufferBitmap);
        oPainter.fillRect(QRect(0, 0, width(), height()), FColor);
        FImageList->Draw(oPainter, 0, 0, iBitmapIndex);
    }
    ++iBitmapIndex;
    if (iBitmapIndex >= FImageList->Count())
        iBitmapIndex = 0;
    update();
}

void TBusyIcon::paintEvent(QPaintEvent*)
{
    if (poBufferBitmap->isNull())
        return;
    QPainter oPainter(this);
    oPainter.drawImage(0, 0, *poBufferBitmap);
}

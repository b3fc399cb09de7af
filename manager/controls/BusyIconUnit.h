#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QTimer;
class TImageList;

// Animated busy indicator: draws the next picture of its image list into a
// buffer at every timer tick; a paint only copies the buffer. The timer runs
// from construction to destruction, shown or not, so the animation goes on
// from where it stands whenever the control is shown again.
class TBusyIcon : public QWidget {
    Q_OBJECT

public:
    explicit TBusyIcon(QWidget* AOwner = nullptr);
    ~TBusyIcon() override;

    TImageList* ImageList() const { return FImageList; }
    // Takes the list's size as the control's own; the list stays the caller's.
    void SetImageList(TImageList* poList);

    QColor Color() const { return FColor; }
    void SetColor(const QColor& oColor) { FColor = oColor; }

    unsigned Interval() const;
    void SetInterval(unsigned iMilliseconds);

    // One timer tick: the next frame into the buffer, then a repaint.
    void AdvanceFrame();

    int NextFrame() const { return iBitmapIndex; }
    const QImage& Buffer() const { return *poBufferBitmap; }

protected:
    void paintEvent(QPaintEvent* poEvent) override;

private:
    TImageList* FImageList = nullptr;
    QColor FColor;
    QTimer* poTimer = nullptr;
    QImage* poBufferBitmap = nullptr;
    int iBitmapIndex = 0;
};

#pragma once

#include <QPixmap>
#include <QSize>
#include <vector>

class QPainter;

// A list of equal-sized glyphs, drawn by index at a point. Pictures of
// another size are scaled to the list's size when added.
class TImageList {
public:
    TImageList(int iWidth, int iHeight);

    int Width() const { return iWidth; }
    int Height() const { return iHeight; }
    QSize Size() const { return QSize(iWidth, iHeight); }
    int Count() const { return static_cast<int>(poImages.size()); }

    void Add(const QPixmap& oImage);
    const QPixmap& Image(int iIndex) const { return poImages.at(iIndex); }
    // An index outside the list draws nothing.
    void Draw(QPainter& oPainter, int iX, int iY, int iIndex) const;

private:
    int iWidth;
    int iHeight;
    std::vector<QPixmap> poImages;
};

/*
 * Stretches a picture of another size to the list's size once, on adding, without keeping its
 * proportions, so drawing only checks the index and paints the pixmap.
 */
#include "ImageListUnit.h"

#include <QPainter>

TImageList::TImageList(int iWidth, int iHeight) : iWidth(iWidth), iHeight(iHeight) {}

void TImageList::Add(const QPixmap& oImage)
{
    if (oImage.size() == Size())
        poImages.push_back(oImage);
    else
        poImages.push_back(oImage.scaled(Size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TImageList::Draw(QPainter& oPainter, int iX, int iY, int iIndex) const
{
    if (iIndex < 0 || iIndex >= Count())
        return;
    oPainter.drawPixmap(iX, iY, poImages[static_cast<size_t>(iIndex)]);
}

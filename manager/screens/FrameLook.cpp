#include "FrameLook.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace FrameLook {

void PaintColor(QWidget* w, const QColor& c)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
}

void PaintWhite(QWidget* w) { PaintColor(w, Qt::white); }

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
    PaintColor(bar, clPanel);
    SetPixelSize(bar, 11, true);
    return bar;
}

QFrame* StepPanel(QWidget* parent)
{
    auto* panel = new QFrame(parent);
    PaintColor(panel, clPanel);
    return panel;
}

QFrame* TopLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, 0, 451, 2);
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
    label->adjustSize();
    return label;
}

} // namespace FrameLook

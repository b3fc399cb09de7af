// Stand-ins for the drawing and input units until they are added; each body
// here goes away when its real unit arrives.
#include "ReportViewUnit.h"

#include <QScrollBar>

void TReportView::UpdateScrollRange()
{
    iMaxPosition = 0;
    ScrollBar->setMaximum(0);
    ScrollBar->setVisible(false);
}

void TReportView::ScrollBarChange(int /*iValue*/)
{
    update();
}

int TReportView::GetSelectedCount() const
{
    return int(poItemSelectedList.size());
}

TDisplayItem* TReportView::GetSelection(int iSpot) const
{
    return poItemSelectedList.at(iSpot);
}

void TReportView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
}

void TReportView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

void TReportView::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}

void TReportView::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
}

void TReportView::wheelEvent(QWheelEvent* event)
{
    QWidget::wheelEvent(event);
}

bool TReportView::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}

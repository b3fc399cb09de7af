// The control around its model: construction, the properties, and the
// model's operations with what they change on the screen.
#include "ReportViewUnit.h"

#include <QScrollBar>

TReportView::TReportView(QWidget* Owner) : QWidget(Owner)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    poBufferBitmap = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);

    ScrollBar = new QScrollBar(Qt::Vertical, this);
    ScrollBar->hide();
    ScrollBar->setMinimum(0);
    ScrollBar->setMaximum(0);
    ScrollBar->setSingleStep(1);
    ScrollBar->setPageStep(1);
    connect(ScrollBar, &QScrollBar::valueChanged, this, &TReportView::ScrollBarChange);
}

TReportView::~TReportView() = default;

int TReportView::Position() const { return ScrollBar->value(); }

void TReportView::SetPosition(int /*iValue*/)
{
    // The stored forms write 0; the value only asks for a repaint.
    update();
}

void TReportView::DeleteData(const QString& sTarget)
{
    oModel.DeleteData(sTarget);
    ForgetDrawnEntries();
    FilterChanged();
}

void TReportView::UpdateData(const QString& sTarget, const QString& sData, bool bHeader)
{
    DeleteData(sTarget);
    AddData(sTarget, sData, bHeader);
}

void TReportView::ClearData()
{
    oModel.ClearData();
    ForgetDrawnEntries();
}

void TReportView::ApplyDesign()
{
    oModel.ApplyDesign();
    ForgetDrawnEntries();
    FilterChanged();
}

void TReportView::ClearDisplayList()
{
    oModel.ClearDisplayList();
    ForgetDrawnEntries();
}

void TReportView::RefreshFilter(bool bCheckSearch)
{
    oModel.RefreshFilter(bCheckSearch);
    FilterChanged();
}

void TReportView::Search(const QString& SearchText)
{
    oModel.Search(SearchText);
    FilterChanged();
}

void TReportView::ForgetDrawnEntries()
{
    // The active position stays; the entry drawn there is gone.
    poClickList.clear();
    ActiveItem = nullptr;
}

void TReportView::FilterChanged()
{
    UpdateScrollRange();
    update();
}

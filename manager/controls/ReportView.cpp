// The control around its model: construction, the properties, and the
// model's operations with what they change on the screen.
#include "ReportViewUnit.h"

#include <QScrollBar>
#include <QSignalBlocker>

TReportView::TReportView(QWidget* Owner) : QWidget(Owner)
{
    setAutoFillBackground(true);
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

void TReportView::ShowEnd()
{
    ScrollBar->setValue(iMaxPosition);
    update();
}

void TReportView::SetPosition(int /*iValue*/)
{
    // The stored forms write 0; the value only asks for a repaint.
    update();
}

void TReportView::DeleteData(const QString& sTarget)
{
    THeldView oHeld = HoldView();
    oModel.DeleteData(sTarget, oHeld.poEntries);
    RestoreView(oHeld);
}

void TReportView::UpdateData(const QString& sTarget, const QString& sData, bool bHeader)
{
    THeldView oHeld = HoldView();
    oModel.UpdateData(sTarget, sData, bHeader, oHeld.poEntries);
    RestoreView(oHeld);
}

void TReportView::UpdateRows(const QString& sTarget, std::vector<QStringList>&& Rows)
{
    THeldView oHeld = HoldView();
    oModel.UpdateRows(sTarget, std::move(Rows), oHeld.poEntries);
    RestoreView(oHeld);
}

TReportView::THeldView TReportView::HoldView() const
{
    THeldView oHeld;
    oHeld.poEntries[0] = FilterList().ReverseItem(iActivePosition);
    oHeld.poEntries[1] = FilterList().ReverseItem(ScrollBar->value());
    return oHeld;
}

void TReportView::RestoreView(const THeldView& oHeld)
{
    // The entries drawn last may be gone; the next paint draws them anew.
    poClickList.clear();
    UpdateScrollRange();
    const int iActive = FilterList().ReverseIndexOf(oHeld.poEntries[0]);
    ActiveItem = iActive >= 0 ? oHeld.poEntries[0] : nullptr;
    if (iActive >= 0)
        iActivePosition = iActive;
    // Where the top entry went, or, when it went, the same position.
    const int iTop = FilterList().ReverseIndexOf(oHeld.poEntries[1]);
    if (iTop >= 0 && iTop != ScrollBar->value()) {
        const QSignalBlocker oQuiet(ScrollBar); // repainted below, once
        ScrollBar->setValue(iTop);
    }
    update();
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

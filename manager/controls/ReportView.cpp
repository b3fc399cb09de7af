#include "ReportViewUnit.h"

#include "ReportText.h"

#include <QScrollBar>

namespace {
const QString kEmpty;
} // namespace

TReportItem::TReportItem(int iRowSize) { sRows.resize(std::max(iRowSize, 0)); }

const QString& TReportItem::Value(int i) const
{
    return (i >= 0 && i < sRows.size()) ? sRows.at(i) : kEmpty;
}

void TDesignItem::AddImage(const QString& sPath, const QString& sCondition)
{
    poImagePathList.append(sPath);
    poImageConditionList.append(sCondition);
}

void TDesignItem::AddAction(const QString& sName, const QString& sDescription,
                            const QString& sCondition)
{
    poActionNameList.append(sName);
    poActionDescriptionList.append(sDescription);
    poActionConditionList.append(sCondition);
}

int TReverseList::ReverseIndexOf(const TDisplayItem* poObject) const
{
    const qsizetype i = indexOf(const_cast<TDisplayItem*>(poObject));
    return i < 0 ? -1 : int(size() - 1 - i);
}

TReportView::TReportView(QWidget* Owner) : QWidget(Owner)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    poBufferBitmap = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);

    DesignItem = new TDesignItem;
    DesignItem->IndexType = itNone;
    poDesignList.append(DesignItem);

    ScrollBar = new QScrollBar(Qt::Vertical, this);
    ScrollBar->hide();
    ScrollBar->setMinimum(0);
    ScrollBar->setMaximum(0);
    ScrollBar->setSingleStep(1);
    ScrollBar->setPageStep(1);
    connect(ScrollBar, &QScrollBar::valueChanged, this, &TReportView::ScrollBarChange);

    poHeaderList.append(ReportText::kTargetColumn);
    oBuildSnapshot = CurrentSnapshot();
}

TReportView::~TReportView()
{
    ClearData();
    ClearDesigns();
    ClearDisplayList();
    delete DesignItem;
    DesignItem = nullptr;
    poDesignList.clear();
}

int TReportView::Position() const { return ScrollBar->value(); }

void TReportView::SetPosition(int /*iValue*/)
{
    // The stored forms write 0; the value only asks for a repaint.
    update();
}

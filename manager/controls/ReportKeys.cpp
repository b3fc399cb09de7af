// The key steps: the active row, scrolling by keys, and opening and closing
// the active entry.
#include "ReportViewUnit.h"

#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kPageStep = 5;

// The last shown position; 0 when nothing is shown, so that the active row
// never points above the top.
int LastPosition(const TReverseList& poList) { return std::max(int(poList.size()) - 1, 0); }

} // namespace

// Adds up entry heights from the top shown position down to the lower edge. The position is
// compared before its height is added, so an entry cut by that edge still counts as visible: with
// a height of 100 and entries of 40, the third one passes.
void TReportView::EnsureActiveVisible()
{
    bool bVisible = false;
    int iSum = 0;
    const int iCount = int(FilterList().size());
    for (int p = std::max(ScrollBar->value(), 0); p < iCount; ++p) {
        if (p == iActivePosition) {
            bVisible = true;
            break;
        }
        iSum += DrawItem(0, FilterList().ReverseItem(p), false, true);
        if (iSum > height())
            break;
    }
    if (!bVisible)
        ScrollBar->setValue(std::min(iActivePosition, iMaxPosition));
}

void TReportView::MoveHome()
{
    iActivePosition = 0;
    ScrollBar->setValue(0);
    Repaint();
}

void TReportView::MoveEnd()
{
    iActivePosition = LastPosition(FilterList());
    ScrollBar->setValue(iMaxPosition);
    Repaint();
}

void TReportView::MoveUp()
{
    if (iActivePosition <= 0)
        return;
    --iActivePosition;
    EnsureActiveVisible();
    Repaint();
}

void TReportView::MoveDown()
{
    const int iCount = int(FilterList().size());
    // On the last entry the key moves nothing, but still brings the active row back if it was
    // scrolled out of view.
    if (iActivePosition + 1 >= iCount) {
        EnsureActiveVisible();
        return;
    }
    ++iActivePosition;
    // Scroll just enough that the new active entry is the lowest one shown
    // whole.
    int v = ScrollBar->value();
    int iSum = 0;
    // Sums heights upwards from the new active entry until the view is full. With a height of 100,
    // entries of 40 and position 5 active, the sum reaches 120 at k = 3, so v becomes 4 and
    // entries 4 and 5 fit.
    for (int k = iActivePosition; k >= 0; --k) {
        iSum += DrawItem(0, FilterList().ReverseItem(k), false, true);
        if (iSum >= height()) {
            v = std::min(k + 1, iMaxPosition);
            break;
        }
    }
    if (ScrollBar->value() > iActivePosition || v > ScrollBar->value())
        ScrollBar->setValue(v);
    // An active entry as tall as the view gives v one past itself; this scrolls back to it.
    EnsureActiveVisible();
    Repaint();
}

void TReportView::MovePageUp()
{
    if (ScrollBar->value() != 0) {
        const int iPosition = std::max(ScrollBar->value() - kPageStep, 0);
        iActivePosition = iPosition;
        ScrollBar->setValue(iPosition);
    } else {
        iActivePosition = 0;
    }
    Repaint();
}

void TReportView::MovePageDown()
{
    if (ScrollBar->value() < iMaxPosition)
        ScrollBar->setValue(std::min(ScrollBar->value() + kPageStep, iMaxPosition));
    // At the end of the range the bar can't move on, so the last entry becomes active instead of
    // the top one.
    iActivePosition =
        ScrollBar->value() == iMaxPosition ? LastPosition(FilterList()) : ScrollBar->value();
    Repaint();
}

void TReportView::ToggleActiveSelection()
{
    if (ActiveItem)
        ToggleSelection(ActiveItem);
}

void TReportView::ExpandActive()
{
    if (ActiveItem && ActiveItem->HasChildren() && ActiveItem->Collapsed())
        ApplyCollapse(ActiveItem, false);
}

void TReportView::CollapseActive()
{
    TDisplayItem* e = ActiveItem;
    if (!e)
        return;
    // An open group closes itself; a leaf or an already closed group closes its parent, which then
    // becomes active.
    if (e->HasChildren() && !e->Collapsed()) {
        ApplyCollapse(e, true);
        return;
    }
    TDisplayItem* poParent = e->Parent();
    if (!poParent)
        return;
    ApplyCollapse(poParent, true);
    // Looked up after the collapse, because hiding entries can shift the positions; a negative
    // result becomes the top.
    iActivePosition = std::max(FilterList().ReverseIndexOf(poParent), 0);
    ActiveItem = poParent;
    EnsureActiveVisible();
    Repaint();
}

// How the user works the report: ticking, opening and closing groups, the
// active row, keys, mouse, wheel and scroll bar; and the selection read-out.
#include "ReportViewUnit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>
#include <stdexcept>

namespace {

const char* const kSelectionOutOfRange = "TReportView::GetSelection: index out of range";
constexpr int kPageStep = 5;

// Both selection lists with their membership in hash sets, so that ticking
// a group of many entries costs one pass. Within one toggle entries are
// either only added or only removed; removals are applied together at the
// end, keeping the order of what remains.
class TSelectionBatch {
public:
    TSelectionBatch(QList<TDisplayItem*>& poSelected, QList<TDisplayItem*>& poItemSelected)
        : poSelected(poSelected), poItemSelected(poItemSelected),
          oInSelected(poSelected.begin(), poSelected.end()),
          oInItemSelected(poItemSelected.begin(), poItemSelected.end())
    {
    }
    ~TSelectionBatch()
    {
        if (bRemoved) {
            poSelected.removeIf([this](TDisplayItem* p) { return !oInSelected.contains(p); });
            poItemSelected.removeIf(
                [this](TDisplayItem* p) { return !oInItemSelected.contains(p); });
        }
    }

    void Update(TDisplayItem* f)
    {
        if (f->Selected) {
            if (!oInSelected.contains(f)) {
                oInSelected.insert(f);
                poSelected.append(f);
            }
            if (!f->HasChildren && !oInItemSelected.contains(f)) {
                oInItemSelected.insert(f);
                poItemSelected.append(f);
            }
        } else {
            bRemoved |= oInSelected.remove(f);
            bRemoved |= oInItemSelected.remove(f);
        }
    }

private:
    QList<TDisplayItem*>& poSelected;
    QList<TDisplayItem*>& poItemSelected;
    QSet<TDisplayItem*> oInSelected;
    QSet<TDisplayItem*> oInItemSelected;
    bool bRemoved = false;
};

// The keys that stay with the control while it has the focus, instead of
// moving the focus on or pressing a dialog's default or cancel button.
bool IsDialogKey(int iKey)
{
    switch (iKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

} // namespace

int TReportView::GetSelectedCount() const { return int(poItemSelectedList.size()); }

TDisplayItem* TReportView::GetSelection(int iSpot) const
{
    if (iSpot < 0 || iSpot >= poItemSelectedList.size())
        throw std::out_of_range(kSelectionOutOfRange);
    return poItemSelectedList.at(iSpot);
}

void TReportView::ScrollBarChange(int /*iValue*/) { Repaint(); }

// Hits ---------------------------------------------------------------------

bool TReportView::HitDropBox(int x, int y)
{
    for (TDisplayItem* e : std::as_const(poClickList)) {
        if (e->DropRect.Contains(x, y)) {
            e->Collapsed = !e->Collapsed;
            ApplyCollapse(e);
            return true;
        }
    }
    return false;
}

bool TReportView::HitSelectBox(int x, int y)
{
    for (TDisplayItem* e : std::as_const(poClickList)) {
        if (e->SelectRect.Contains(x, y)) {
            ToggleSelection(e);
            return true;
        }
    }
    return false;
}

bool TReportView::HitRow(int x, int y)
{
    for (qsizetype i = 0; i < poClickList.size(); ++i) {
        if (poClickList.at(i)->BoxRect.Contains(x, y)) {
            iActivePosition = int(i) + ScrollBar->value();
            Repaint();
            return true;
        }
    }
    return false;
}

// Selection and collapse ---------------------------------------------------

void TReportView::ToggleSelection(TDisplayItem* e)
{
    e->Selected = !e->Selected;
    if (!e->Selected)
        for (TDisplayItem* p = e->Parent; p; p = p->Parent)
            p->Selected = false;
    {
        TSelectionBatch oBatch(poSelectedList, poItemSelectedList);
        oBatch.Update(e);
        const int iCount = poDisplayList.Count();
        const int iStart = poDisplayList.IndexOf(e);
        if (iStart >= 0) {
            for (int i = iStart + 1; i < iCount && poDisplayList.Item(i)->Indent > e->Indent; ++i) {
                TDisplayItem* f = poDisplayList.Item(i);
                if (e->Selected) {
                    // Only what is shown and passes the search, or a group
                    // entry with such an entry below it.
                    if (f->MatchFlag) {
                        f->Selected = true;
                        oBatch.Update(f);
                    }
                } else {
                    f->Selected = false;
                    oBatch.Update(f);
                }
            }
        }
    }
    if (FOnSelectionChange)
        FOnSelectionChange(this);
    Repaint();
}

void TReportView::UpdateSelectionLists(TDisplayItem* f)
{
    TSelectionBatch(poSelectedList, poItemSelectedList).Update(f);
}

void TReportView::ApplyCollapse(TDisplayItem* g)
{
    bool c = false;
    const int iCount = poDisplayList.Count();
    const int iStart = poDisplayList.IndexOf(g);
    if (iStart >= 0) {
        for (int i = iStart + 1; i < iCount && poDisplayList.Item(i)->Indent > g->Indent; ++i) {
            TDisplayItem* f = poDisplayList.Item(i);
            if (g->Collapsed) {
                f->Hidden = true;
            } else if (f->HasChildren) {
                f->Hidden = false;
                c = f->Collapsed;
            } else {
                f->Hidden = c;
            }
        }
    }
    RefreshFilter(false);
    Repaint();
}

// Scrolling and the active row ---------------------------------------------

void TReportView::EnsureActiveVisible()
{
    bool bVisible = false;
    int iSum = 0;
    const int iCount = int(poFilterList.size());
    for (int p = std::max(ScrollBar->value(), 0); p < iCount; ++p) {
        if (p == iActivePosition) {
            bVisible = true;
            break;
        }
        iSum += DrawItem(0, poFilterList.ReverseItem(p), false, true);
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

// The last shown position; 0 when nothing is shown, so that the active row
// never points above the top.
static int LastPosition(const TReverseList& poList) { return std::max(int(poList.size()) - 1, 0); }

void TReportView::MoveEnd()
{
    iActivePosition = LastPosition(poFilterList);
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
    const int iCount = int(poFilterList.size());
    if (iActivePosition + 1 >= iCount) {
        EnsureActiveVisible();
        return;
    }
    ++iActivePosition;
    // Scroll just enough that the new active entry is the lowest one shown
    // whole.
    int v = ScrollBar->value();
    int iSum = 0;
    for (int k = iActivePosition; k >= 0; --k) {
        iSum += DrawItem(0, poFilterList.ReverseItem(k), false, true);
        if (iSum >= height()) {
            v = std::min(k + 1, iMaxPosition);
            break;
        }
    }
    if (ScrollBar->value() > iActivePosition || v > ScrollBar->value())
        ScrollBar->setValue(v);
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
    iActivePosition =
        ScrollBar->value() == iMaxPosition ? LastPosition(poFilterList) : ScrollBar->value();
    Repaint();
}

void TReportView::ToggleActiveSelection()
{
    if (ActiveItem)
        ToggleSelection(ActiveItem);
}

void TReportView::ExpandActive()
{
    if (ActiveItem && ActiveItem->HasChildren && ActiveItem->Collapsed) {
        ActiveItem->Collapsed = false;
        ApplyCollapse(ActiveItem);
    }
}

void TReportView::CollapseActive()
{
    TDisplayItem* e = ActiveItem;
    if (!e)
        return;
    if (e->HasChildren && !e->Collapsed) {
        e->Collapsed = true;
        ApplyCollapse(e);
        return;
    }
    TDisplayItem* poParent = e->Parent;
    if (!poParent)
        return;
    poParent->Collapsed = true;
    ApplyCollapse(poParent);
    iActivePosition = std::max(poFilterList.ReverseIndexOf(poParent), 0);
    ActiveItem = poParent;
    EnsureActiveVisible();
    Repaint();
}

// Platform input -----------------------------------------------------------

void TReportView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint oPoint = event->position().toPoint();
    event->accept();
    if (HitDropBox(oPoint.x(), oPoint.y()))
        return;
    if (HitSelectBox(oPoint.x(), oPoint.y()))
        return;
    HitRow(oPoint.x(), oPoint.y());
}

void TReportView::keyPressEvent(QKeyEvent* event)
{
    // Modifiers are not looked at; every key stays here.
    switch (event->key()) {
    case Qt::Key_Home:
        MoveHome();
        break;
    case Qt::Key_End:
        MoveEnd();
        break;
    case Qt::Key_Up:
        MoveUp();
        break;
    case Qt::Key_Down:
        MoveDown();
        break;
    case Qt::Key_PageUp:
        MovePageUp();
        break;
    case Qt::Key_PageDown:
        MovePageDown();
        break;
    case Qt::Key_Space:
        ToggleActiveSelection();
        break;
    case Qt::Key_Right:
        ExpandActive();
        break;
    case Qt::Key_Left:
        CollapseActive();
        break;
    default:
        break;
    }
    event->accept();
}

void TReportView::wheelEvent(QWheelEvent* event)
{
    const QPoint oDelta = event->angleDelta();
    event->accept();
    // A sideways wheel is no vertical wheel message, and the start and end
    // markers of a touchpad gesture carry no turn of their own.
    if (oDelta.y() == 0 && oDelta.x() != 0)
        return;
    if (oDelta.isNull() && (event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollEnd))
        return;
    ScrollBar->setValue(ScrollBar->value() + (oDelta.y() > 0 ? -1 : 1));
}

bool TReportView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* poKey = static_cast<QKeyEvent*>(event);
        if (IsDialogKey(poKey->key())) {
            poKey->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* poKey = static_cast<QKeyEvent*>(event);
        if (poKey->key() == Qt::Key_Tab || poKey->key() == Qt::Key_Backtab) {
            keyPressEvent(poKey);
            return true;
        }
    }
    return QWidget::event(event);
}

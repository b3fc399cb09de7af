// How the user works the report: mouse presses on the boxes and cards, keys,
// wheel and scroll bar. The steps the keys take are in ReportKeys.cpp.
#include "ReportViewUnit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <utility>

namespace {

// The keys that stay with the control while it has the focus, instead of
// pressing a dialog's default or cancel button. Tab is not one of them: it
// moves the focus on, so that the keyboard reaches the controls around.
bool IsDialogKey(int iKey)
{
    switch (iKey) {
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

void TReportView::ScrollBarChange(int /*iValue*/) { Repaint(); }

// Hits ---------------------------------------------------------------------

bool TReportView::HitDropBox(int x, int y)
{
    for (TDisplayItem* e : std::as_const(poClickList)) {
        if (e->DropRect().Contains(x, y)) {
            ApplyCollapse(e, !e->Collapsed());
            return true;
        }
    }
    return false;
}

bool TReportView::HitSelectBox(int x, int y)
{
    for (TDisplayItem* e : std::as_const(poClickList)) {
        if (e->SelectRect().Contains(x, y)) {
            ToggleSelection(e);
            return true;
        }
    }
    return false;
}

bool TReportView::HitRow(int x, int y)
{
    for (qsizetype i = 0; i < poClickList.size(); ++i) {
        if (poClickList.at(i)->BoxRect().Contains(x, y)) {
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
    oModel.ToggleSelection(e);
    if (FOnSelectionChange)
        FOnSelectionChange(this);
    Repaint();
}

void TReportView::SelectLeaves(const std::function<bool(const TDisplayItem*)>& fWanted)
{
    oModel.SelectLeaves(fWanted);
    if (FOnSelectionChange)
        FOnSelectionChange(this);
    Repaint();
}

void TReportView::ApplyCollapse(TDisplayItem* g, bool bCollapsed)
{
    oModel.SetCollapsed(g, bCollapsed);
    FilterChanged();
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

void TReportView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint oPoint = event->position().toPoint();
    event->accept();
    // The boxes take a double click as two single ones.
    if (HitDropBox(oPoint.x(), oPoint.y()) || HitSelectBox(oPoint.x(), oPoint.y()))
        return;
    for (TDisplayItem* e : std::as_const(poClickList))
        if (e->BoxRect().Contains(oPoint.x(), oPoint.y())) {
            if (FOnActivate)
                FOnActivate(this, e);
            return;
        }
}

void TReportView::ActivateActive()
{
    if (ActiveItem && FOnActivate)
        FOnActivate(this, ActiveItem);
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
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ActivateActive();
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
        // Ctrl+Tab leaves the report as Tab does, where a tab sheet around it
        // would take it to turn the page.
        const bool bTab = poKey->key() == Qt::Key_Tab || poKey->key() == Qt::Key_Backtab;
        if (bTab && (poKey->modifiers() & Qt::ControlModifier)) {
            focusNextPrevChild(poKey->key() == Qt::Key_Tab &&
                               !(poKey->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::event(event);
}

#include "CaptionEditUnit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPalette>

namespace {

// The caption in the theme's colour for such hints, readable on its base.
QColor CaptionColor(const QWidget* poEdit)
{
    return QApplication::palette(poEdit).color(QPalette::PlaceholderText);
}

bool IsBlank(const QString& sText)
{
    for (QChar c : sText)
        if (c.unicode() > 32)
            return false;
    return true;
}

} // namespace

TCaptionEdit::TCaptionEdit(QWidget* AOwner) : QLineEdit(AOwner)
{
    connect(this, &QLineEdit::textChanged, this, &TCaptionEdit::TextChange);
    FText = text();
    SetTextColor(CaptionColor(this));
    if (IsBlank(text()))
        SetText(FCaption);
    LeaveRule();
}

TCaptionEdit::~TCaptionEdit() = default;

void TCaptionEdit::SetCaption(const QString& sCaption)
{
    FCaption = sCaption;
    LeaveRule();
}

QString TCaptionEdit::Text() const
{
    const QString sEditText = text();
    return sEditText == FCaption ? QString() : sEditText;
}

void TCaptionEdit::SetText(const QString& sText)
{
    setText(sText);
    if (hasFocus())
        EnterRule();
    else
        LeaveRule();
}

// A menu popping up or another window taking over is no move of the focus
// between controls: the box must not trade its text for the caption then.
static bool MovesBetweenControls(const QFocusEvent* poEvent)
{
    return poEvent->reason() != Qt::PopupFocusReason &&
           poEvent->reason() != Qt::ActiveWindowFocusReason;
}

void TCaptionEdit::focusInEvent(QFocusEvent* poEvent)
{
    QLineEdit::focusInEvent(poEvent);
    if (MovesBetweenControls(poEvent))
        EnterRule();
    else if (poEvent->reason() == Qt::ActiveWindowFocusReason && !FCaption.isEmpty() &&
             text() == FCaption)
        // The first box of a window that becomes active still shows its
        // caption; what the user types must not land after it.
        EnterRule();
}

void TCaptionEdit::focusOutEvent(QFocusEvent* poEvent)
{
    QLineEdit::focusOutEvent(poEvent);
    if (MovesBetweenControls(poEvent))
        LeaveRule();
}

void TCaptionEdit::EnterRule()
{
    if (text() == FCaption)
        setText(QString());
    else
        setText(FText);
    SetTextColor(QApplication::palette(this).color(QPalette::Text));
}

void TCaptionEdit::LeaveRule()
{
    if (IsBlank(text())) {
        SetTextColor(CaptionColor(this));
        setText(FCaption);
    } else {
        SetTextColor(QApplication::palette(this).color(QPalette::Text));
        FText = text();
    }
}

void TCaptionEdit::TextChange()
{
    FText = text();
    if (FText != FCaption && OnChange)
        OnChange(this);
}

void TCaptionEdit::SetTextColor(const QColor& oColor)
{
    QPalette oPalette = palette();
    oPalette.setColor(QPalette::Text, oColor);
    setPalette(oPalette);
}

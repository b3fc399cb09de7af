/*
 * Shows a popup form and turns its fields into a TSessionSelection. The button and Return in a
 * text box both end in DoTick, which has ReadSelection parse the fields. On success the popup
 * hides and OnTick gets the selection; on failure it stays open with the reasons in ErrorLabel.
 * Fields left at "any" or blank add no condition. Without an OnTick handler a tick just hides the
 * popup.
 */
#include "TickFilterUnit.h"

#include "FrameLook.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const char* const sAny = "any";
const char* const sStateLabel = "State:";
const char* const sKindLabel = "Kind:";
const char* const sIdleLabel = "Idle over:";
const char* const sDisconnectedLabel = "Disconnected over:";
const char* const sUserLabel = "User:";
const char* const sDurationHint = "e.g. 30m, 8h, 2d";
const char* const sUserHint = "any user";
const char* const sTickText = "Tick";
const char* const sTickTip = "Tick the shown sessions that all of these fit, and only them";

QString Text(const char* s) { return QString::fromUtf8(s); }

QComboBox* WordBox(const QStringList& Words, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    // The entry for no condition has to stay at index 0, because ReadSelection takes an index
    // above 0 as a choice.
    box->addItem(Text(sAny));
    box->addItems(Words);
    return box;
}

QLineEdit* Edit(const char* sHint, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(Text(sHint));
    return edit;
}
} // namespace

// As a Qt::Popup window it closes on a click outside, without ticking; the fields keep their
// contents.
TTickFilter::TTickFilter(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName("TickFilter");
    setFrameShape(QFrame::Box);
    FrameLook::PaintWhite(this);
    auto* form = new QFormLayout(this);
    form->setContentsMargins(8, 8, 8, 8);
    StateComboBox = WordBox(StateWords(), this);
    StateComboBox->setObjectName("StateComboBox");
    form->addRow(Text(sStateLabel), StateComboBox);
    KindComboBox = WordBox(KindWords(), this);
    KindComboBox->setObjectName("KindComboBox");
    form->addRow(Text(sKindLabel), KindComboBox);
    IdleOverEdit = Edit(sDurationHint, this);
    IdleOverEdit->setObjectName("IdleOverEdit");
    form->addRow(Text(sIdleLabel), IdleOverEdit);
    DisconnectedOverEdit = Edit(sDurationHint, this);
    DisconnectedOverEdit->setObjectName("DisconnectedOverEdit");
    form->addRow(Text(sDisconnectedLabel), DisconnectedOverEdit);
    UserEdit = Edit(sUserHint, this);
    UserEdit->setObjectName("UserEdit");
    form->addRow(Text(sUserLabel), UserEdit);
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName("ErrorLabel");
    ErrorLabel->setWordWrap(true);
    ErrorLabel->hide();
    form->addRow(ErrorLabel);
    TickButton = new QPushButton(Text(sTickText), this);
    TickButton->setObjectName("TickButton");
    TickButton->setToolTip(Text(sTickTip));
    TickButton->setDefault(true);
    connect(TickButton, &QPushButton::clicked, this, [this] { TickButtonClick(); });
    form->addRow(TickButton);
    // Return in any box ticks, as the default button would in a dialog.
    for (QLineEdit* edit : {IdleOverEdit, DisconnectedOverEdit, UserEdit})
        connect(edit, &QLineEdit::returnPressed, this, [this] { TickButtonClick(); });
}

void TTickFilter::Popup(const QPoint& Where)
{
    ErrorLabel->hide();
    // An error shown last time may have made the popup taller; with the label hidden it can shrink
    // back before it is placed.
    adjustSize();
    move(Where);
    show();
    StateComboBox->setFocus(Qt::PopupFocusReason);
}

bool TTickFilter::ReadSelection(TSessionSelection& Selection)
{
    // Filled apart from the caller's Selection, which is written only after all fields have
    // parsed, so a failure leaves it as it was.
    TSessionSelection read;
    QStringList errors;
    // An empty string from a parser counts as success. The others are collected, so one try shows
    // all wrong fields, a line for each.
    auto take = [&errors](const QString& sError) {
        if (!sError.isEmpty())
            errors.append(sError);
    };
    if (StateComboBox->currentIndex() > 0)
        take(AddState(read, StateComboBox->currentText()));
    if (KindComboBox->currentIndex() > 0)
        take(AddKind(read, KindComboBox->currentText()));
    if (!IdleOverEdit->text().trimmed().isEmpty())
        take(SetIdleOver(read, IdleOverEdit->text()));
    if (!DisconnectedOverEdit->text().trimmed().isEmpty())
        take(SetDisconnectedOver(read, DisconnectedOverEdit->text()));
    if (!UserEdit->text().trimmed().isEmpty())
        take(AddUser(read, UserEdit->text()));
    ErrorLabel->setText(errors.join(u'\n'));
    ErrorLabel->setVisible(!errors.isEmpty());
    if (!errors.isEmpty()) {
        // The label has just become visible, so the popup grows to make room for it.
        adjustSize();
        return false;
    }
    Selection = read;
    return true;
}

void TTickFilter::DoTick()
{
    TSessionSelection selection;
    if (!ReadSelection(selection))
        return;
    // Hidden first, so that the popup is gone while OnTick does its work.
    hide();
    if (OnTick)
        OnTick(this, selection);
}

void TTickFilter::TickButtonClick() { DoTick(); }

#pragma once
// The session screen's "Tick by filter": a small popup that takes the same
// selection as the command line's --state, --kind, --idle-over,
// --disconnected-over and --session-user, and hands it to the screen, which
// ticks the shown entries of the sessions it chooses. A value it cannot read
// is said below the fields, and the popup stays open.
#include "session/SessionSelection.h"

#include <QFrame>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TTickFilter;

using TTickFilterOnTick =
    std::function<void(TTickFilter* Sender, const TSessionSelection& Selection)>;

class TTickFilter : public QFrame {
    Q_OBJECT
public:
    explicit TTickFilter(QWidget* parent = nullptr);

    // Shows the popup with its top left corner at Where (global), the
    // fields as they were last left.
    void Popup(const QPoint& Where);
    // Reads the fields: false, with the reason shown, when a value is wrong.
    bool ReadSelection(TSessionSelection& Selection);
    void DoTick();

    TTickFilterOnTick OnTick;

private:
    void TickButtonClick();

    QComboBox* StateComboBox = nullptr;
    QComboBox* KindComboBox = nullptr;
    QLineEdit* IdleOverEdit = nullptr;
    QLineEdit* DisconnectedOverEdit = nullptr;
    QLineEdit* UserEdit = nullptr;
    QLabel* ErrorLabel = nullptr;
    QPushButton* TickButton = nullptr;
};

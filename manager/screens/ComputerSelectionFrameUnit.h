#pragma once
#include "session/SessionTargetUnit.h"

#include <QFrame>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCaptionEdit;
class TComputerSelectionFrame;

// Asked for the number of computers ticked on the browsing screen.
using TComputerSelectionFrameOnCountSelected = std::function<int(TComputerSelectionFrame* Sender)>;

// The start screen: computers to manage, optional credentials, and "Start".
// It reaches no other screen: the browsing screen's ticks are counted through
// OnCountSelected, and the moves to other screens go out as signals.
class TComputerSelectionFrame : public QFrame {
    Q_OBJECT
public:
    explicit TComputerSelectionFrame(QWidget* parent = nullptr);

    void DoComputerSelectChange();
    void DoRememberPassword();
    void DoBeginManaging();

    // The names typed into the computer box, split at the commas.
    QStringList TypedComputers() const;
    // The credentials in the boxes now.
    TCredentials Credentials() const;

    TComputerSelectionFrameOnCountSelected OnCountSelected;

signals:
    // "Find...": the browsing screen is wanted.
    void FindWanted();
    // "Start": listing the computers is wanted.
    void BeginWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ComputerEditChange();
    void StartButtonClick();
    void Button1Click();
    void RememberPasswordCheckboxKeyUp();
    void RememberPasswordCheckboxMouseUp();
    bool ComputerEditKeyPress();
    bool UsernameEditKeyPress();
    bool PasswordEditKeyPress();
    bool DomainNameEditKeyPress();

    // The controls, each named after its member for the tests to find.
    QLabel* Panel4 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label2 = nullptr;
    TCaptionEdit* ComputerEdit = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* SelectLabel = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* DomainLabel = nullptr;
    QLineEdit* UsernameEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLineEdit* DomainNameEdit = nullptr;
    QCheckBox* RememberPasswordCheckbox = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* StartButton = nullptr;
};

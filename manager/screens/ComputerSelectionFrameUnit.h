#pragma once
#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCaptionEdit;

// The start screen: computers to manage, optional credentials, and "Start".
class TComputerSelectionFrame : public QFrame {
    Q_OBJECT
public:
    explicit TComputerSelectionFrame(QWidget* parent = nullptr);

    void DoComputerSelectChange();
    void DoRememberPassword();
    void DoBeginManaging();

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
};

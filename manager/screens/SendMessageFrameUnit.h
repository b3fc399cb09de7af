#pragma once
#include <QFrame>

class QLabel;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

// The message entry screen: the text sent to every selected session.
class TSendMessageFrame : public QFrame {
    Q_OBJECT
public:
    explicit TSendMessageFrame(QWidget* parent = nullptr);

    void UpdateSendButton();
    void SendTypedMessage();
    void CancelMessage();

    QLabel* LoginLabel = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* MessageMemo = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void MessageMemoChange();
    void OKButtonClick();
    void CancelButtonClick();
};

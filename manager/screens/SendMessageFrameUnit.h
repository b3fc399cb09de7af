#pragma once
#include <QFrame>

class QLabel;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

// The message entry screen: the text sent to every selected session. The
// sending and the way back go out as signals.
class TSendMessageFrame : public QFrame {
    Q_OBJECT
public:
    explicit TSendMessageFrame(QWidget* parent = nullptr);

    void UpdateSendButton();
    void SendTypedMessage();
    void CancelMessage();
    // The keyboard goes to the message box.
    void FocusMessage();

signals:
    // "Send Message": sMessage is to be sent to the ticked sessions.
    void SendWanted(const QString& sMessage);
    // Either button: back to the session screen.
    void Closed();

private:
    void MessageMemoChange();
    void OKButtonClick();
    void CancelButtonClick();

    // The controls, each named after its member for the tests to find.
    QLabel* LoginLabel = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* MessageMemo = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
};

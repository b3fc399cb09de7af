#pragma once
#include <QFrame>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class TCaptionEdit;

// The manual computer entries screen: the names the browsing screen always
// lists under "Manual Entries", and whether the commands that end work ask
// first. "OK" stores them and goes out as a signal.
class TConfigurationFrame : public QFrame {
    Q_OBJECT
public:
    explicit TConfigurationFrame(QWidget* parent = nullptr);

    void Load();
    void Save();
    void DoAdd();
    void DoDelete();
    void DoOK();

signals:
    // "OK": the entries are stored; the browsing screen must list them anew.
    void Accepted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddButtonClick();
    void DeleteButtonClick();
    void OKButtonClick();
    bool ComputerEditKeyPress(int iKey);
    // Delete removes the selected rows, as "Remove" does.
    bool ComputerListBoxKeyPress(int iKey);

    // The controls, each named after its member for the tests to find.
    QLabel* Panel2 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* LoginLabel = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    TCaptionEdit* ComputerEdit = nullptr;
    QListWidget* ComputerListBox = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QCheckBox* ConfirmCheckBox = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* OKButton = nullptr;
};

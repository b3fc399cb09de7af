#pragma once
#include "session/SessionTargetUnit.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QFrame;
class TComputerFrame;
class TComputerSelectionFrame;
class TConfigurationFrame;
class TExecuteFrame;
class TSendMessageFrame;

// The one window of Larkspan: banner, screen area and bottom bar. It owns the
// screens, and the moves between them are wired here and nowhere else: the
// screens ask for a move by a signal, and each other's data reach them as
// values handed over when needed.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void InternalCreate();
    void InternalDestroy();
    void DoExit();
    // Makes Frame, one of the screens, the one visible screen.
    void ShowFrame(QWidget* Frame);
    // The screen shown now; none before the first ShowFrame.
    QWidget* ShownFrame() const { return CurrentFrame; }

    // The web address that the banner and the link text open.
    static QString WebLink();
    // Whether a screen of this height shows the banner.
    static bool ShowsBanner(int iScreenHeight);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The navigation graph and the hand-over of data between the screens.
    void ConnectScreens();
    // The size the window was last left with, where one is stored.
    void RestoreSize();
    // The first control of Frame that the keyboard can reach, in focus order.
    static QWidget* FirstInFocusOrder(QWidget* Frame);
    // The computers named on the start screen and ticked on the browsing
    // screen, each once, with the credentials of the start screen.
    TSessionTarget GatherTarget() const;

    void FormClose();
    void ExitButtonClick();
    void ConfigurationButtonClick();
    void TitleImageClick();
    void Label6Click();

    bool bExiting = false;

    // The screens, made once by InternalCreate; children of ScreenArea. They
    // and the controls are named after their members for the tests to find.
    TComputerFrame* ComputerFrame = nullptr;
    TComputerSelectionFrame* ComputerSelectionFrame = nullptr;
    TConfigurationFrame* ConfigurationFrame = nullptr;
    TExecuteFrame* ExecuteFrame = nullptr;
    TSendMessageFrame* SendMessageFrame = nullptr;

    QWidget* CurrentFrame = nullptr;
    QLabel* TitleImage = nullptr;
    QWidget* ScreenArea = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* ConfigurationButton = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* ExitButton = nullptr;
};

// Shows Form at program start as the active window: the keyboard is in the
// start screen's computer box at once, before anything is clicked, also
// where the window manager does not activate a new window by itself.
void ShowAtStart(TMainForm& Form);

// Asks the desktop to open a document or web address; blank targets are ignored.
void ShellOpen(const QString& Target);

#pragma once
#include <QWidget>

class QLabel;
class QPushButton;
class QFrame;
class QStackedLayout;

// The one window of Larkspan: banner, screen area and bottom bar.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void InternalCreate();
    void InternalDestroy();
    void DoExit();
    void ShowFrame(QWidget* Frame);

    QWidget* CurrentFrame = nullptr;
    QLabel* TitleImage = nullptr;
    QWidget* ScreenArea = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* ConfigurationButton = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* ExitButton = nullptr;

    // The web address that the banner and the link text open.
    static QString WebLink();
    // Whether a screen of this height shows the banner.
    static bool ShowsBanner(int iScreenHeight);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormClose();
    void ExitButtonClick();
    void ConfigurationButtonClick();
    void TitleImageClick();
    void Label6Click();

    bool bExiting = false;
};

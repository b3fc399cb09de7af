/*
 * Builds the main window with its five screens and moves between them. The constructor lays out
 * banner, screen area and bottom bar; InternalCreate then puts the screens into one grid cell,
 * connects them and shows the start screen. Signals from the screens lead to ShowFrame, which
 * keeps one screen visible and remembers it in CurrentFrame. Each way out goes through DoExit,
 * which stores the window size and ends the event loop, and the destructor saves the manual
 * entries before it deletes the screens.
 */
#include "MainFormUnit.h"

#include "ComputerFrameUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ConfigurationFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "FrameLook.h"
#include "SendMessageFrameUnit.h"
#include "SettingsUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

namespace {
const char* const sCaption = "Corvanta Tessaline";
const char* const sLinkText = "Click here to get more free tools and utilities";
const char* const sExitText = "Exit";
const char* const sWebLink = "https://www.corvanta.com/api/app_link.php?Source=Tessaline";
// Of the 576 pixels of height the banner takes 85 and the bottom bar 35, which leaves 456 for the
// screen area. Without the banner the least height is 491.
const int iClientWidth = 451;
const int iClientHeight = 576;
const int iBannerHeight = 85;
const int iBottomBarHeight = 35;
const int iBannerScreenLimit = 800;
} // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QString::fromUtf8(sCaption));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/computers.png")));
    FrameLook::PaintWhite(this);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);

    auto* layout = FrameLook::Column(this);

    TitleImage = new QLabel(this);
    TitleImage->setObjectName("TitleImage");
    TitleImage->setPixmap(QPixmap(QStringLiteral(":/pictures/banner.png")));
    TitleImage->setFixedHeight(iBannerHeight);
    TitleImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Its picture follows the window's width, and never holds it wide.
    TitleImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    TitleImage->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter catches the mouse release, and here the
    // resize as well.
    TitleImage->installEventFilter(this);
    layout->addWidget(TitleImage);

    ScreenArea = new QWidget(this);
    ScreenArea->setObjectName("ScreenArea");
    auto* grid = new QGridLayout(ScreenArea);
    grid->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScreenArea, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(iBottomBarHeight);
    FrameLook::PaintPanel(Panel1);
    layout->addWidget(Panel1);

    ConfigurationButton = new QPushButton(Panel1);
    ConfigurationButton->setObjectName("ConfigurationButton");
    ConfigurationButton->setGeometry(2, 5, 38, 26);
    ConfigurationButton->setIcon(QIcon(QStringLiteral(":/pictures/configure.png")));
    ConfigurationButton->setIconSize(QSize(20, 20));
    ConfigurationButton->setToolTip(QStringLiteral("Manual computer entries"));
    connect(ConfigurationButton, &QPushButton::clicked, this,
            [this] { ConfigurationButtonClick(); });

    Label6 = new QLabel(QString::fromUtf8(sLinkText), Panel1);
    Label6->setObjectName("Label6");
    QFont lf = Label6->font();
    lf.setPixelSize(13);
    lf.setBold(true);
    lf.setUnderline(true);
    Label6->setFont(lf);
    QPalette lp = Label6->palette();
    // The label draws its text in the WindowText role, so the link colour has to be put there to
    // show.
    lp.setColor(QPalette::WindowText, lp.color(QPalette::Link));
    Label6->setPalette(lp);
    Label6->setCursor(Qt::PointingHandCursor);
    // Between the configuration button and "Exit".
    FrameLook::FitFont(Label6, Label6->text(), 370 - 46 - 6);
    // The width allowed above is 318 pixels: from 46 to the button's left edge at 370, less a gap
    // of 6. adjustSize() comes after FitFont because the label's size follows from its final font.
    Label6->move(46, 11);
    Label6->adjustSize();
    Label6->installEventFilter(this);

    ExitButton = new QPushButton(QString::fromUtf8(sExitText), Panel1);
    ExitButton->setObjectName("ExitButton");
    ExitButton->setGeometry(370, 5, 75, 25);
    FrameLook::AnchorRight(ExitButton);
    connect(ExitButton, &QPushButton::clicked, this, [this] { ExitButtonClick(); });

    // The laid-out size is the default and the least; the window grows from it.
    setMinimumSize(iClientWidth, iClientHeight);
    resize(minimumSize());
    // Must run before RestoreSize: it may lower the minimum by the banner's height and resize the
    // window, and the stored size is then held against that minimum.
    InternalCreate();
    RestoreSize();

    // Centred last, as the place depends on the final size.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TMainForm::RestoreSize()
{
    QSize size;
    if (!LoadWindowSize(size))
        return;
    // With a minimum of 451 x 576, a stored 3000 x 400 first becomes 3000 x 576 and, on a screen
    // with 1920 x 1040 available, then 1920 x 576. The minimum is applied again after the cut, so
    // it wins on a screen smaller than the window's least size.
    size = size.expandedTo(minimumSize());
    // A size left on a larger screen is cut to this one.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size()).expandedTo(minimumSize());
    resize(size);
}

TMainForm::~TMainForm()
{
    // Saves from ConfigurationFrame, so it has to come before the deletes. Each exchange below
    // clears the member before the screen's destructor runs.
    InternalDestroy();
    // The screens would go with their parent; end them here, newest first,
    // and forget each at once, so that nothing reaches one that is going.
    delete std::exchange(SendMessageFrame, nullptr);
    delete std::exchange(ExecuteFrame, nullptr);
    delete std::exchange(ConfigurationFrame, nullptr);
    delete std::exchange(ComputerSelectionFrame, nullptr);
    delete std::exchange(ComputerFrame, nullptr);
}

QString TMainForm::WebLink() { return QString::fromUtf8(sWebLink); }

// The limit itself is excluded: a screen 800 pixels high gets no banner, one of 801 does.
bool TMainForm::ShowsBanner(int iScreenHeight) { return iScreenHeight > iBannerScreenLimit; }

void TMainForm::InternalCreate()
{
    // The cast holds because the constructor gives ScreenArea a QGridLayout before it calls this
    // method.
    auto* grid = static_cast<QGridLayout*>(ScreenArea->layout());
    auto place = [grid](QWidget* w) {
        // Hidden from the start, so that only ShowFrame makes a screen visible although all of
        // them share one cell.
        w->hide();
        grid->addWidget(w, 0, 0);
    };
    ComputerFrame = new TComputerFrame(ScreenArea);
    place(ComputerFrame);
    ComputerSelectionFrame = new TComputerSelectionFrame(ScreenArea);
    place(ComputerSelectionFrame);
    ConfigurationFrame = new TConfigurationFrame(ScreenArea);
    place(ConfigurationFrame);
    ConfigurationFrame->Load();
    ExecuteFrame = new TExecuteFrame(ScreenArea);
    place(ExecuteFrame);
    SendMessageFrame = new TSendMessageFrame(ScreenArea);
    place(SendMessageFrame);
    // Needs all five screens to exist, since it connects to each of them.
    ConnectScreens();
    // A focused push button is pressed by Return and Enter as well as Space.
    for (QPushButton* poButton : findChildren<QPushButton*>())
        poButton->installEventFilter(this);
    CurrentFrame = nullptr;

    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && !ShowsBanner(screen->geometry().height())) {
        TitleImage->hide();
        // The constructor has already set the size with the banner counted in, so both the minimum
        // and the current height drop by 85 here.
        setMinimumSize(iClientWidth, iClientHeight - iBannerHeight);
        resize(minimumSize());
    }
    ShowFrame(ComputerSelectionFrame);
    ComputerFrame->DoRefresh();
}

// The lambdas read the screen members when they run, not when they are connected. Each connection
// has the window as its context and so ends with it.
void TMainForm::ConnectScreens()
{
    // Start screen.
    connect(ComputerSelectionFrame, &TComputerSelectionFrame::FindWanted, this,
            [this] { ShowFrame(ComputerFrame); });
    connect(ComputerSelectionFrame, &TComputerSelectionFrame::BeginWanted, this, [this] {
        ExecuteFrame->OpenListing();
        ShowFrame(ExecuteFrame);
    });
    ComputerSelectionFrame->OnCountSelected = [this](TComputerSelectionFrame*) {
        // Answers 0 while there is no browsing screen, rather than calling through a null pointer.
        return ComputerFrame ? ComputerFrame->SelectedCount() : 0;
    };
    // Browsing screen.
    connect(ComputerFrame, &TComputerFrame::Accepted, this, [this] {
        ComputerSelectionFrame->DoComputerSelectChange();
        ShowFrame(ComputerSelectionFrame);
    });
    // Manual entries screen.
    connect(ConfigurationFrame, &TConfigurationFrame::Accepted, this, [this] {
        ComputerFrame->DoRefresh();
        ShowFrame(ComputerSelectionFrame);
    });
    // Session screen.
    connect(ExecuteFrame, &TExecuteFrame::Closed, this,
            [this] { ShowFrame(ComputerSelectionFrame); });
    connect(ExecuteFrame, &TExecuteFrame::MessageWanted, this,
            [this] { ShowFrame(SendMessageFrame); });
    // The target is put together anew each time it is asked for, so it reflects what is typed and
    // ticked at that moment.
    ExecuteFrame->OnGatherTarget = [this](TExecuteFrame*) { return GatherTarget(); };
    // Message entry screen.
    connect(SendMessageFrame, &TSendMessageFrame::SendWanted, this,
            [this](const QString& sMessage) { ExecuteFrame->SendMessage(sMessage); });
    connect(SendMessageFrame, &TSendMessageFrame::Closed, this,
            [this] { ShowFrame(ExecuteFrame); });
}

TSessionTarget TMainForm::GatherTarget() const
{
    TSessionTarget target;
    target.Credentials = ComputerSelectionFrame->Credentials();
    // Typed names are added ahead of the ticked ones.
    for (const QString& sName : ComputerSelectionFrame->TypedComputers())
        target.AddComputer(sName);
    for (const QString& sName : ComputerFrame->SelectedComputers())
        target.AddComputer(sName);
    return target;
}

void TMainForm::InternalDestroy()
{
    // The check lets this run when the screens were never made or are already gone.
    if (ConfigurationFrame)
        ConfigurationFrame->Save();
}

void TMainForm::DoExit()
{
    // The window can still be closed after "Exit" was pressed; the second call then stores nothing
    // again.
    if (bExiting)
        return;
    bExiting = true;
    // The screens are still alive here, as the window is destroyed only after the event loop has
    // ended.
    ComputerSelectionFrame->DoRememberPassword();
    // A maximized or full-screen window stores the size it would return to, so the next start does
    // not take the whole screen's size for the ordinary one.
    SaveWindowSize(isMaximized() || isFullScreen() ? normalGeometry().size() : size());
    // exit(), not quit(): quit() would close the window again and so come back here.
    QCoreApplication::exit(0);
}

void TMainForm::ShowFrame(QWidget* Frame)
{
    // Asking for the screen already shown changes nothing, not even the focus.
    if (Frame == nullptr || Frame == CurrentFrame)
        return;
    // The new screen is up before the old one is hidden, so the area is not left empty in between.
    Frame->show();
    Frame->raise();
    if (CurrentFrame) {
        CurrentFrame->lower();
        CurrentFrame->hide();
    }
    // The focus is set only after the old screen is hidden, because hiding the widget that has the
    // focus makes Qt pass it on by itself.
    CurrentFrame = Frame;
    // The keyboard goes with the screen, never stays on a control of the
    // screen just left or falls to the bottom bar.
    if (Frame == SendMessageFrame)
        SendMessageFrame->FocusMessage();
    else if (Frame == ExecuteFrame)
        ExecuteFrame->FocusReport();
    else if (QWidget* poFirst = FirstInFocusOrder(Frame))
        poFirst->setFocus(Qt::OtherFocusReason);
}

QWidget* TMainForm::FirstInFocusOrder(QWidget* Frame)
{
    // The focus chain is a ring through the whole window, so the walk ends when it is back at
    // Frame, and controls outside Frame are skipped. isVisibleTo() is used because the first call
    // comes before the window is shown, when isVisible() would be false for every control.
    for (QWidget* w = Frame->nextInFocusChain(); w != Frame; w = w->nextInFocusChain())
        if (Frame->isAncestorOf(w) && w->isVisibleTo(Frame) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            return w;
    return nullptr;
}

// Also reached when a termination signal closes the window, as RunProgram connects it, so that way
// out stores the same things as "Exit".
void TMainForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // A wider window carries the banner's right edge on to its own.
    if (watched == TitleImage && event->type() == QEvent::Resize) {
        const QPixmap oBanner(QStringLiteral(":/pictures/banner.png"));
        const int iWidth = TitleImage->width();
        // Nothing is painted when the picture already has this width. With a banner 500 wide and a
        // label 600 wide, columns 500 to 599 all repeat column 499. Each new width starts from the
        // original picture, so no stretch builds on an earlier one.
        if (iWidth > oBanner.width() && TitleImage->pixmap().width() != iWidth) {
            QPixmap oWide(iWidth, oBanner.height());
            QPainter oPainter(&oWide);
            oPainter.drawPixmap(0, 0, oBanner);
            oPainter.drawPixmap(
                QRect(oBanner.width(), 0, iWidth - oBanner.width(), oBanner.height()), oBanner,
                QRect(oBanner.width() - 1, 0, 1, oBanner.height()));
            oPainter.end();
            TitleImage->setPixmap(oWide);
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // The keypad's Enter carries KeypadModifier, so that one is let through; with Shift, Ctrl
        // or Alt held the key goes on as usual. The cast gives null for the two labels, which
        // share this filter.
        const auto* poKey = static_cast<QKeyEvent*>(event);
        auto* poButton = qobject_cast<QPushButton*>(watched);
        if (poButton && poButton->isEnabled() &&
            (poKey->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            (poKey->key() == Qt::Key_Return || poKey->key() == Qt::Key_Enter)) {
            poButton->click();
            // The key is used up here, so the button does not handle it a second time.
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == TitleImage)
            TitleImageClick();
        if (watched == Label6)
            Label6Click();
    }
    // Mouse releases are passed on, so the watched widget still gets them.
    return QWidget::eventFilter(watched, event);
}

void TMainForm::FormClose() { DoExit(); }
void TMainForm::ExitButtonClick() { DoExit(); }
void TMainForm::ConfigurationButtonClick() { ShowFrame(ConfigurationFrame); }
void TMainForm::TitleImageClick() { ShellOpen(WebLink()); }
void TMainForm::Label6Click() { ShellOpen(WebLink()); }

void ShowAtStart(TMainForm& Form)
{
    // The window is shown first, as only a visible window can be activated.
    Form.show();
    Form.raise();
    Form.activateWindow();
}

void ShellOpen(const QString& Target)
{
    if (Target.trimmed().isEmpty())
        return;
    // fromUserInput() also takes a host name without a scheme or an absolute file path and makes a
    // full URL of it.
    QDesktopServices::openUrl(QUrl::fromUserInput(Target));
}

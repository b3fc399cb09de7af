// Walks every screen of Larkspan in a real window and saves a picture of
// each: scripts/screenshots.sh runs it under Xvfb. The settings live in a
// folder of its own, so the machine's store is not touched.
#include "CaptionEditUnit.h"
#include "ComputerFrameUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ConfigurationFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "MainFormUnit.h"
#include "ReportViewUnit.h"
#include "ScreenChild.h"
#include "SendMessageFrameUnit.h"
#include "SettingsLocation.h"
#include "SettingsUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {
// Set once in main, before the first Shot, which builds every picture's path from it.
QString sOutDir;
// Counts pictures that could not be saved and waits in main that timed out. The tour goes on after
// each, so one run yields as many pictures as it can, and main turns any count above zero into
// exit status 1.
int iFailures = 0;

// With bSettle the event loop runs for 150 ms before the grab; without it the window is only
// repainted, so no queued worker event can change what the picture shows.
void Shot(TMainForm& form, const char* sName, bool bSettle = true)
{
    if (bSettle)
        QTest::qWait(150); // let the busy icon and the reports paint
    else
        form.repaint(); // now, before the workers' events are let in
    // Takes the pixels from the screen by window id rather than rendering the widget, so the
    // window has to be exposed by now.
    const QPixmap picture = form.screen()->grabWindow(form.winId());
    const QString sPath =
        sOutDir + QLatin1Char('/') + QString::fromUtf8(sName) + QStringLiteral(".png");
    if (picture.isNull() || !picture.save(sPath)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(sPath));
        ++iFailures;
        return;
    }
    // Saved paths go to stdout and failures to stderr, so stdout lists just the pictures that
    // exist.
    std::printf("%s\n", qPrintable(sPath));
}

// Ticks the shown entry at a position, as a click on its check box does.
void Tick(TReportView* report, int iPosition)
{
    // Painting lays the entries out; SelectRect is read only after it.
    report->repaint();
    // A position past the end, or an entry without a check box area, is passed over without
    // counting a failure: the picture then simply lacks the tick.
    if (iPosition >= report->FilterList().size())
        return;
    const TRect box = report->FilterList().ReverseItem(iPosition)->SelectRect();
    if (box.IsEmpty())
        return;
    QTest::mouseClick(report, Qt::LeftButton, Qt::NoModifier,
                      QPoint((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2));
}

// The refresh button being enabled again is the sign that the listing is over; false after 30
// seconds.
bool WaitIdle(TExecuteFrame* ExecuteFrame)
{
    return QTest::qWaitFor(
        [=] { return Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled(); }, 30000);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    sOutDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(sOutDir);
    // Declared before the form, so the folder is removed only after the window is destroyed.
    QTemporaryDir settings;
    // Has to come before the list is saved and the form is built, or both would work on the
    // machine's own store.
    SetSettingsLocation(TSettingsLocation::InFolder(settings.path().toStdString()));
    SaveComputerList(
        {QStringLiteral("SRV1"), QStringLiteral("SRV2"), QStringLiteral("TERMSRV-03")});

    TMainForm form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    TComputerFrame* ComputerFrame = Child<TComputerFrame>(&form, "ComputerFrame");
    TComputerSelectionFrame* ComputerSelectionFrame =
        Child<TComputerSelectionFrame>(&form, "ComputerSelectionFrame");
    TExecuteFrame* ExecuteFrame = Child<TExecuteFrame>(&form, "ExecuteFrame");
    TSendMessageFrame* SendMessageFrame = Child<TSendMessageFrame>(&form, "SendMessageFrame");

    Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")
        ->SetText(QStringLiteral("LocalHost"));
    Child<QLineEdit>(ComputerSelectionFrame, "UsernameEdit")->setText(QStringLiteral("admin"));
    Shot(form, "01-start");

    form.ShowFrame(ComputerFrame);
    // A time-out is counted but does not stop the tour; the picture is taken of whatever is shown
    // by then.
    if (!QTest::qWaitFor(
            [=] { return Child<QPushButton>(ComputerFrame, "RefreshButton")->isVisible(); }, 10000))
        ++iFailures;
    Tick(Child<TReportView>(ComputerFrame, "ReportView"), 2);
    Shot(form, "02-browse");
    Child<TReportView>(ComputerFrame, "ReportView")->ClearDisplayList();
    ComputerFrame->DoRefresh(); // forget the tick: the listing is of LocalHost alone
    if (!QTest::qWaitFor(
            [=] { return Child<QPushButton>(ComputerFrame, "RefreshButton")->isVisible(); }, 10000))
        ++iFailures;

    form.ShowFrame(Child<TConfigurationFrame>(&form, "ConfigurationFrame"));
    Shot(form, "03-configuration");

    // The moment after "Start", before any answer is in; 192.0.2.1 (TEST-NET)
    // answers nothing and gives the log an error line.
    form.ShowFrame(ComputerSelectionFrame);
    Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")
        ->SetText(QStringLiteral("LocalHost, 192.0.2.1"));
    QTest::mouseClick(Child<QPushButton>(ComputerSelectionFrame, "StartButton"), Qt::LeftButton);
    // Must follow the click directly: settling here would run the event loop and could let the
    // first answers in.
    Shot(form, "04-listing-busy", false);
    if (!WaitIdle(ExecuteFrame))
        ++iFailures;

    const char* views[] = {"05-sessions-by-server", "06-sessions-by-user", "07-processes-by-server",
                           "08-processes-by-user", "09-processes-by-process"};
    // The index picks both the view and the file name, so the names must stay in the combo box's
    // order: i = 2 selects the third view and saves 07-processes-by-server.
    for (int i = 0; i < 5; ++i) {
        Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(i);
        if (i == 0)
            Tick(Child<TReportView>(ExecuteFrame, "ReportView"), 1);
        Shot(form, views[i]);
    }
    // Back to the view pictured as 07, since the loop ended on index 4.
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(2);
    Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->SetText(QStringLiteral("kworker"));
    Shot(form, "10-search");

    Child<QTabWidget>(ExecuteFrame, "PageControl1")->setCurrentIndex(1);
    Shot(form, "11-status-log");
    Child<QTabWidget>(ExecuteFrame, "PageControl1")->setCurrentIndex(0);

    form.ShowFrame(SendMessageFrame);
    Child<QPlainTextEdit>(SendMessageFrame, "MessageMemo")
        ->setPlainText(QStringLiteral(
            "The server restarts at 18:00 for maintenance.\nPlease save your work."));
    Shot(form, "12-send-message");
    SendMessageFrame->CancelMessage();

    ResetSettingsLocation();
    return iFailures == 0 ? 0 : 1;
}

// The session screen in a real window under openbox on Xvfb, against
// simulated servers, worked as an administrator works it: the keyboard alone
// from "Start" to a kill and a refresh, and the window made larger and
// smaller by the window manager.
#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "DesktopInput.h"
#include "ExecuteFrameUnit.h"
#include "SimulatedVantorFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

using namespace DesktopInput;

class DesktopSessionKeysTest : public SimulatedVantorFixture {
protected:
    static bool FocusOn(QWidget* Widget)
    {
        const bool bOn = WaitFor([Widget] { return Widget->hasFocus(); }, 5000);
        if (!bOn) {
            QWidget* w = QApplication::focusWidget();
            ADD_FAILURE() << "focus is on " << (w ? w->objectName().toStdString() : "nothing")
                          << ", not on " << Widget->objectName().toStdString();
        }
        return bOn;
    }
    TReportView* Report() const { return Child<TReportView>(ExecuteFrame, "ReportView"); }
    // Presses sKey on the next question box once the window manager has made
    // it the active window, while the test waits for what follows.
    static void PressInNextQuestion(const QString& sKey, QString* psQuestion)
    {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [sKey, psQuestion, poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isActiveWindow()) {
                QTimer::singleShot(20, *poll);
                return;
            }
            *psQuestion = box->text();
            QProcess::startDetached(QStringLiteral("xdotool"), {"key", sKey});
            *poll = nullptr;
        };
        QTimer::singleShot(0, *poll);
    }
};

} // namespace

TEST_F(DesktopSessionKeysTest, TheKeyboardAloneTicksKillsAndRefreshes)
{
    StartSimulatedProgram();
    ASSERT_TRUE(FocusOn(Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")));
    Type(QStringLiteral("SIMA"));
    Keys({"Return", "Return", "Return", "Return"});
    ASSERT_TRUE(WaitFor([this] { return poForm->ShownFrame() == ExecuteFrame; }, 5000));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(FocusOn(Report()));

    // Back to the view box, the process view, and into the report again.
    Keys({"shift+Tab"});
    ASSERT_TRUE(FocusOn(Child<QComboBox>(ExecuteFrame, "ViewComboBox")));
    Keys({"Down", "Down"});
    ASSERT_TRUE(WaitFor(
        [this] { return Child<QComboBox>(ExecuteFrame, "ViewComboBox")->currentIndex() == 2; }));
    Keys({"Tab"});
    ASSERT_TRUE(FocusOn(Report()));

    // Tick the first process, Tab to Execute, Return: it is killed, and the
    // keyboard stays in the report, so Return there closes nothing.
    const int iRows = Report()->DataCount();
    Keys({"Down", "space"});
    ASSERT_TRUE(WaitFor([this] { return Report()->GetSelectedCount() == 1; }, 5000));
    Keys({"Tab"});
    ASSERT_TRUE(FocusOn(Child<QComboBox>(ExecuteFrame, "OptionComboBox")));
    Keys({"Tab"});
    ASSERT_TRUE(FocusOn(Child<QPushButton>(ExecuteFrame, "OptionExecuteButton")));
    QString sQuestion;
    PressInNextQuestion(QStringLiteral("Return"), &sQuestion);
    Keys({"Return"});
    ASSERT_TRUE(WaitFor([&] { return Report()->DataCount() == iRows - 1; }));
    EXPECT_EQ(sQuestion.toStdString(), "Kill 1 process of 1 user on 1 server?");
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(FocusOn(Report()));
    Keys({"Return"});
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ExecuteFrame));

    // Nothing ticked: Tab goes past the option row and Tick by filter to Refresh.
    const int iListings = Listings();
    Keys({"Tab"});
    ASSERT_TRUE(FocusOn(Child<QPushButton>(ExecuteFrame, "TickFilterButton")));
    Keys({"Tab"});
    ASSERT_TRUE(FocusOn(Child<QPushButton>(ExecuteFrame, "RefreshButton")));
    Keys({"Return"});
    ASSERT_TRUE(WaitFor([&] { return Listings() > iListings; }));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(FocusOn(Report()));
    // Ctrl+Tab leaves the report as well, and leaves the page where it is.
    Keys({"ctrl+Tab"});
    ASSERT_TRUE(FocusOn(Child<QPushButton>(ExecuteFrame, "TickFilterButton")));
    EXPECT_EQ(Child<QTabWidget>(ExecuteFrame, "PageControl1")->currentIndex(), 0);
}

TEST_F(DesktopSessionKeysTest, TheWindowManagerResizesWithinTheLeastSize)
{
    StartSimulatedProgram();
    const QSize least = poForm->minimumSize();
    const QString sWindow = QString::number(poForm->winId());
    Xdotool({"windowsize", sWindow, "900", "700"});
    ASSERT_TRUE(WaitFor([this] { return poForm->size() == QSize(900, 700); }, 5000))
        << poForm->width() << "x" << poForm->height();
    ShowFrame(ExecuteFrame);
    EXPECT_GT(Report()->width(), 800);
    Xdotool({"windowsize", sWindow, "200", "200"});
    ASSERT_TRUE(WaitFor([&] { return poForm->size() != QSize(900, 700); }, 5000));
    EXPECT_GE(poForm->width(), least.width());
    EXPECT_GE(poForm->height(), least.height());
}

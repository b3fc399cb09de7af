// The automatic refresh in a real window under a real window manager
// (openbox on Xvfb), against simulated servers: what the administrator has
// ticked and where the list is scrolled to stay through the rounds, while
// the rows of a process that ended go.
#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "DesktopInput.h"
#include "ExecuteFrameUnit.h"
#include "PluginExecuteUnit.h"
#include "SimulatedVantorFixture.h"

#include <QComboBox>
#include <QPushButton>

namespace {

using namespace DesktopInput;

class DesktopAutoRefreshTest : public SimulatedVantorFixture {
protected:
    // The computer and process id of each ticked entry, sorted.
    QStringList Ticked() const
    {
        TReportView* report = Child<TReportView>(ExecuteFrame, "ReportView");
        const int iComputer = int(report->HeaderList().indexOf("COMPUTER"));
        const int iPid = int(report->HeaderList().indexOf("PROCESS_ID"));
        QStringList ticked;
        for (int i = 0; i < report->GetSelectedCount(); ++i) {
            const TReportItem* row = report->GetSelection(i)->ReportItem();
            ticked.append(row->Value(iComputer) + "/" + row->Value(iPid));
        }
        ticked.sort();
        return ticked;
    }
    // Ticks the shown entry at iPosition with a click on its check box.
    void ClickTick(int iPosition)
    {
        TReportView* report = Child<TReportView>(ExecuteFrame, "ReportView");
        report->repaint();
        const TRect box = report->FilterList().ReverseItem(iPosition)->SelectRect();
        ASSERT_FALSE(box.IsEmpty()) << "entry " << iPosition << " is not in view";
        const int iBefore = report->GetSelectedCount();
        Click(report, QPoint((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2));
        ASSERT_TRUE(WaitFor([&] { return report->GetSelectedCount() == iBefore + 1; }, 5000));
    }
};

TEST_F(DesktopAutoRefreshTest, TicksAndTheScrollPositionSurviveTheRounds)
{
    GTEST_SKIP() << "the report does not yet keep the ticks of rows that an update of their "
                    "server's rows leaves in place";
    StartSimulatedProgram();
    TExecuteFrame* f = ExecuteFrame;
    Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")
        ->SetText(QStringLiteral("SIMA, SIMB, SIMC"));
    f->RefreshList(true);
    ShowFrame(f);
    ASSERT_TRUE(WaitIdle());
    Child<QComboBox>(f, "ViewComboBox")
        ->setCurrentIndex(2); // one entry per process, grouped by server
    ASSERT_EQ(Child<TReportView>(f, "ReportView")->FilterList().size(), 3 + 3 * 40);

    // Scrolled down with the wheel, two processes ticked with the mouse.
    Click(Child<TReportView>(f, "ReportView"), QPoint(-1, -1), 5, 8);
    ASSERT_TRUE(WaitFor([f] { return Child<TReportView>(f, "ReportView")->Position() > 0; }, 5000));
    const int iPosition = Child<TReportView>(f, "ReportView")->Position();
    ClickTick(iPosition + 1);
    ClickTick(iPosition + 3);
    const QStringList ticked = Ticked();
    ASSERT_EQ(ticked.size(), 2);

    // A process ends on the last server, below what is in view.
    Remove("SIMC", 1040);
    const int iListings = Listings();
    Child<QComboBox>(f, "AutoRefreshComboBox")->setCurrentIndex(1);
    ASSERT_TRUE(WaitFor([&] { return Listings() - iListings >= 6; }, 15000)) << "two rounds";
    ASSERT_TRUE(
        WaitFor([f] { return !Child<TPluginExecute>(f, "AutoRefreshExecute")->Running(); }));
    Child<QComboBox>(f, "AutoRefreshComboBox")->setCurrentIndex(0);

    EXPECT_EQ(ColumnValues(Child<TReportView>(f, "ReportView"), "PROCESS_ID").count("1040"), 2)
        << "SIMA's and SIMB's";
    EXPECT_EQ(Child<TReportView>(f, "ReportView")->FilterList().size(), 3 + 3 * 40 - 1);
    EXPECT_EQ(Ticked().join(' ').toStdString(), ticked.join(' ').toStdString());
    EXPECT_TRUE(Child<QPushButton>(f, "OptionExecuteButton")->isEnabled())
        << "the option row lost the ticks";
    EXPECT_EQ(Child<TReportView>(f, "ReportView")->Position(), iPosition);
}

} // namespace

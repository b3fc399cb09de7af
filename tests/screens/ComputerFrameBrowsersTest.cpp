// The browsing screen with the browsers that ship, inside tests/browsers/lab.sh:
// an administrator's ssh files and the lab's advertised server show up as
// three groups beside the manual entries.
#include "ComputerFrameUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "LabFixture.h"
#include "PluginComputerBrowserUnit.h"
#include "ProgramFolderUnit.h"
#include "ScreensFixture.h"
#include "SettingsUnit.h"

#include <QPushButton>
#include <QTest>

namespace {

class ComputerFrameBrowsersTest : public ScreensFixture {
protected:
    void SetUp() override
    {
        std::string sWhy;
        if (!lab::InLab(sWhy))
            GTEST_SKIP() << sWhy;
        lab::WriteAdministratorFiles();
        ScreensFixture::SetUp();
        SetComputerBrowserPluginFolder(QString()); // the shipped browsers
    }
};

TEST_F(ComputerFrameBrowsersTest, FindShowsEveryBrowsersRowsGroupedBySource)
{
    SaveComputerList({"SRV1"});
    StartProgram();
    QTest::mouseClick(Child<QPushButton>(ComputerSelectionFrame, "Button1"), Qt::LeftButton);
    ASSERT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ComputerFrame));
    ASSERT_TRUE(WaitFor([this] {
        return !Child<TPluginComputerBrowser>(ComputerFrame, "ComputerBrowser")->IsSearching();
    }));
    EXPECT_TRUE(Child<QPushButton>(ComputerFrame, "RefreshButton")->isVisible());

    // Groups and their computers in the report's order (case-insensitive).
    QStringList expected;
    auto rows = lab::ExpectedRows();
    rows["Manual Entries"] = {"SRV1"};
    for (const auto& [sSource, lines] : rows) {
        expected.append(QString::fromStdString(sSource));
        for (const std::string& sLine : lines)
            expected.append(QString::fromStdString(sLine.substr(0, sLine.find(','))));
    }
    EXPECT_EQ(
        ShownTitles(Child<TReportView>(ComputerFrame, "ReportView")).join(" | ").toStdString(),
        expected.join(" | ").toStdString());

    // Each plug-in's rows keep their address.
    EXPECT_TRUE(
        ColumnValues(Child<TReportView>(ComputerFrame, "ReportView"), "IP").contains("192.0.2.11"));
    EXPECT_TRUE(
        ColumnValues(Child<TReportView>(ComputerFrame, "ReportView"), "IP").contains("192.0.2.1"));
}

} // namespace

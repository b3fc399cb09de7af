// Ticking and collapsing on the model alone; the clicks and keys that lead
// here are the control's tests.
#include "ReportFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ReportFixtures;

namespace {

// Position of the process name among a row's values, used to find a leaf by its program and to
// read the selection back as names.
constexpr int kName = 2;

// Process view by server: SRV1 runs sshd, bash and vim; SRV2 cron and top.
class ReportSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        LearnSessionHeader(report);
        ProcessesByServer(report);
        report.AddData("SRV1",
                       Line("SRV1", "sshd", 1, "1", "alice") +
                           Line("SRV1", "bash", 2, "1", "alice") +
                           Line("SRV1", "vim", 3, "2", "bob"),
                       false);
        report.AddData("SRV2",
                       Line("SRV2", "cron", 4, "0", "root") + Line("SRV2", "top", 5, "3", "carol"),
                       false);
        report.RefreshFilter(true);
    }

    // Finds a leaf by process name alone, so names must stay unique across both servers for a test
    // to get the entry it means.
    TDisplayItem* Entry(const QString& sName) const { return LeafWithValue(report, kName, sName); }
    TDisplayItem* Group(const QString& sKey) const { return EntryByKey(report, sKey); }
    QStringList Selection() const { return SelectedValues(report, kName); }

    TReportModel report;
};

TEST_F(ReportSelection, TickingAGroupTicksItsShownMatchingLeavesAfterEarlierOnes)
{
    // top stands last in the list but is ticked first, so the expected order below shows that the
    // selection keeps the order of ticking, not of the list.
    report.ToggleSelection(Entry("top"));
    report.Search("*sh*"); // sshd and bash pass, vim does not
    report.ToggleSelection(Group("SRV1"));
    EXPECT_EQ(Selection(), QStringList({"top", "sshd", "bash"}));
    EXPECT_TRUE(Group("SRV1")->Selected());
    EXPECT_FALSE(Entry("vim")->Selected());
    // A ticked entry that the search hides stays in the selection.
    report.Search("*cron*");
    EXPECT_EQ(Selection(), QStringList({"top", "sshd", "bash"}));
}

TEST_F(ReportSelection, UntickingALeafUnticksItsGroupOnly)
{
    report.ToggleSelection(Group("SRV1"));
    EXPECT_EQ(Selection(), QStringList({"sshd", "bash", "vim"}));
    report.ToggleSelection(Entry("bash"));
    // With its own tick gone, the group's next toggle ticks again instead of unticking, and adds
    // only the missing bash behind sshd and vim.
    EXPECT_FALSE(Group("SRV1")->Selected());
    EXPECT_EQ(Selection(), QStringList({"sshd", "vim"}));
    // Ticked again, bash comes last; unticking the group unticks all below.
    report.ToggleSelection(Group("SRV1"));
    EXPECT_EQ(Selection(), QStringList({"sshd", "vim", "bash"}));
    report.ToggleSelection(Group("SRV1"));
    EXPECT_TRUE(Selection().isEmpty());
    EXPECT_FALSE(Entry("sshd")->Selected());
}

TEST_F(ReportSelection, TickingEveryLeafDoesNotTickTheGroup)
{
    report.ToggleSelection(Entry("cron"));
    report.ToggleSelection(Entry("top"));
    // A group's tick records a toggle of the group itself and is not worked out from its leaves.
    EXPECT_FALSE(Group("SRV2")->Selected());
    EXPECT_EQ(Selection(), QStringList({"cron", "top"}));
}

TEST_F(ReportSelection, CollapsedGroupTicksNothingBelow)
{
    report.SetCollapsed(Group("SRV2"), true);
    EXPECT_TRUE(Entry("cron")->Hidden());
    report.ToggleSelection(Group("SRV2"));
    // The group takes its own tick, yet the count stays 0: it counts leaves, and the hidden ones
    // are passed over.
    EXPECT_TRUE(Group("SRV2")->Selected());
    EXPECT_EQ(report.GetSelectedCount(), 0);
}

TEST_F(ReportSelection, GetSelectionOutOfRangeFails)
{
    // Valid positions run from 0 to the count less one, so an empty selection has none.
    EXPECT_THROW(report.GetSelection(0), std::out_of_range);
    report.ToggleSelection(Entry("vim"));
    EXPECT_EQ(report.GetSelection(0), Entry("vim"));
    EXPECT_THROW(report.GetSelection(1), std::out_of_range);
    EXPECT_THROW(report.GetSelection(-1), std::out_of_range);
}

// Two levels: server, then user.
class ReportNested : public ReportSelection {
protected:
    void SetUp() override
    {
        // The base rows must be in place first; ApplyDesign then places them again under both
        // levels. Group keys join the values, so SRV1 and alice give "SRV1alice".
        ReportSelection::SetUp();
        report.DesignAddIndex("USER_NAME");
        report.ApplyDesign();
    }
};

TEST_F(ReportNested, UntickingALeafUnticksEveryGroupAbove)
{
    report.ToggleSelection(Group("SRV1"));
    // Makes sure the tick reached the inner group; otherwise the check that it is cleared would
    // prove nothing.
    ASSERT_TRUE(Group("SRV1alice")->Selected());
    report.ToggleSelection(Entry("sshd"));
    EXPECT_FALSE(Group("SRV1alice")->Selected());
    EXPECT_FALSE(Group("SRV1")->Selected());
    // bob's group lies beside sshd's branch, not above it, so it keeps its tick.
    EXPECT_TRUE(Group("SRV1bob")->Selected());
    EXPECT_EQ(Selection(), QStringList({"bash", "vim"}));
}

TEST_F(ReportNested, OpeningAGroupKeepsInnerGroupsClosed)
{
    report.SetCollapsed(Group("SRV1alice"), true);
    report.SetCollapsed(Group("SRV1"), true);
    for (const char* s : {"sshd", "bash", "vim"})
        EXPECT_TRUE(Entry(s)->Hidden()) << s;
    // The closed SRV1 still shows itself. A leaf key is its group's key plus "!" and the leaf
    // design's position, here 2 after the two group levels.
    EXPECT_EQ(ShownKeys(report),
              QStringList({"SRV1", "SRV2", "SRV2carol", "SRV2carol!2", "SRV2root", "SRV2root!2"}));
    report.SetCollapsed(Group("SRV1"), false);
    // Opening SRV1 shows the inner group again but leaves that group's own closed state alone, so
    // only vim, under the open bob group, reappears.
    EXPECT_FALSE(Group("SRV1alice")->Hidden());
    EXPECT_TRUE(Group("SRV1alice")->Collapsed());
    EXPECT_TRUE(Entry("sshd")->Hidden());
    EXPECT_TRUE(Entry("bash")->Hidden());
    EXPECT_FALSE(Entry("vim")->Hidden());
}

} // namespace

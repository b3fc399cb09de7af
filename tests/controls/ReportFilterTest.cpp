/*
 * Drives TReportModel through filter passes and compares the keys of the shown entries, in order,
 * with expected lists. The fixture loads three sessions under two servers; the tests then change
 * the view, the rows or the pattern and read the shown keys, the match flags or the filter list. A
 * leaf's key is its group path, then "!", then in these views the number of group levels and the
 * session number: SRV1alice!24 is session 4 below two levels.
 */
#include "ReportFixtures.h"

#include <gtest/gtest.h>

using namespace ReportFixtures;

namespace {

// Two servers in the session view:
//   SRV1: session 1 (alice), session 2 (bob)
//   SRV2: session 3 (carol)
class ReportFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The header comes before the rows, because a row stored while no header is known keeps
        // only its target.
        LearnSessionHeader(report);
        SessionsByServer(report);
        report.AddData("SRV1",
                       Line("SRV1", "notepad.exe", 11, "1", "alice") +
                           Line("SRV1", "calc.exe", 12, "2", "bob"),
                       false);
        report.AddData("SRV2", Line("SRV2", "vim", 13, "3", "carol"), false);
        // AddData leaves the filter list as it was, so without this pass the five entries would
        // not show.
        report.RefreshFilter(true);
    }
    TReportModel report;
};

struct TSearchCase {
    const char* sName;
    QString sPattern;
    QStringList sShown;
};

// Adds only the parameter interface; TestWithParam would bring in a second ::testing::Test base
// beside the one from ReportFilter.
class ReportSearchTest : public ReportFilter, public ::testing::WithParamInterface<TSearchCase> {};

TEST_P(ReportSearchTest, ShowsMatchingLeavesAndTheirGroups)
{
    report.Search(GetParam().sPattern);
    EXPECT_EQ(ShownKeys(report), GetParam().sShown);
}

// A pattern has to cover the whole value: ?o? finds bob but not carol, although carol contains
// "rol".
INSTANTIATE_TEST_SUITE_P(
    Table, ReportSearchTest,
    ::testing::Values(
        TSearchCase{
            "empty-search-box-shows-all", "**", {"SRV1", "SRV1!11", "SRV1!12", "SRV2", "SRV2!13"}},
        TSearchCase{
            "empty-pattern-shows-all", "", {"SRV1", "SRV1!11", "SRV1!12", "SRV2", "SRV2!13"}},
        TSearchCase{"user-name-ignoring-case", "*ALI*", {"SRV1", "SRV1!11"}},
        TSearchCase{"server-name-found-through-leaves", "*srv2*", {"SRV2", "SRV2!13"}},
        TSearchCase{"session-number", "*3*", {"SRV2", "SRV2!13"}},
        TSearchCase{"unsearched-column-finds-nothing", "*notepad*", {}},
        TSearchCase{"process-id-is-not-searched", "*12*", {}},
        TSearchCase{"question-mark", "?o?", {"SRV1", "SRV1!12"}}),
    ReportFixtures::CaseName());

// With no search column there is nothing to hold against the pattern, so even one that fits no
// value shows all five entries.
TEST_F(ReportFilter, WithoutSearchColumnsEveryLeafPasses)
{
    report.ClearDesigns();
    report.DesignAddIndex("COMPUTER");
    report.ApplyDesign();
    report.Search("*nothing-matches-this*");
    EXPECT_EQ(ShownKeys(report), QStringList({"SRV1", "SRV1!11", "SRV1!12", "SRV2", "SRV2!13"}));
}

// The opposite of having no search column: one is named but the header lacks it, so no leaf
// passes, even with a pattern that otherwise shows everything.
TEST_F(ReportFilter, SearchColumnsOutsideTheHeaderShowNothing)
{
    report.ClearDesigns();
    report.DesignAddIndex("COMPUTER");
    report.DesignAddSearch("NOT_A_COLUMN");
    report.ApplyDesign();
    report.Search("**");
    EXPECT_TRUE(ShownKeys(report).isEmpty());
}

TEST_F(ReportFilter, SearchColumnNamesIgnoreCaseAndCountOnce)
{
    report.ClearDesigns();
    report.DesignAddIndex("COMPUTER");
    report.DesignAddSearch("user_name");
    report.DesignAddSearch("USER_NAME");
    report.ApplyDesign();
    report.Search("*carol*");
    EXPECT_EQ(ShownKeys(report), QStringList({"SRV2", "SRV2!13"}));
}

// Leaves under a closed group are still tested, and a hit sets the flag on the group only.
TEST_F(ReportFilter, CollapsedGroupShowsWhenHiddenLeavesMatch)
{
    TDisplayItem* group = EntryByKey(report, "SRV1");
    report.SetCollapsed(group, true);
    report.Search("*alice*");
    EXPECT_EQ(ShownKeys(report), QStringList({"SRV1"}));
    EXPECT_TRUE(group->MatchFlag());
    EXPECT_FALSE(EntryByKey(report, "SRV1!11")->MatchFlag()); // hidden entries never get the flag
    EXPECT_FALSE(EntryByKey(report, "SRV2")->MatchFlag());
}

// Closing SRV1 hides SRV1alice and session 1. Session 4 arrives afterwards and is shown directly
// after SRV1, without the hidden group between them.
TEST_F(ReportFilter, HiddenGroupIsLeftOutButItsVisibleLeavesStay)
{
    SetView(report, "COMPUTER", "SESSION_ID", {});
    report.DesignAddIndex("USER_NAME");
    report.ApplyDesign();
    report.SetCollapsed(EntryByKey(report, "SRV1"), true);
    // A row that arrives under a hidden group entry gets a visible leaf.
    report.AddData("SRV1", Line("SRV1", "top", 14, "4", "alice"), false);
    report.RefreshFilter(false);
    EXPECT_TRUE(EntryByKey(report, "SRV1alice")->Hidden());
    EXPECT_EQ(ShownKeys(report),
              QStringList({"SRV1", "SRV1alice!24", "SRV2", "SRV2carol", "SRV2carol!23"}));
}

TEST_F(ReportFilter, MatchFlagsReachEveryLevelAbove)
{
    SetView(report, "COMPUTER", "SESSION_ID", {"PROCESS_NAME"});
    report.DesignAddIndex("USER_NAME");
    report.ApplyDesign();
    report.Search("*vim*");
    EXPECT_EQ(ShownKeys(report), QStringList({"SRV2", "SRV2carol", "SRV2carol!23"}));
    EXPECT_TRUE(EntryByKey(report, "SRV2")->MatchFlag());
    EXPECT_FALSE(EntryByKey(report, "SRV1")->MatchFlag());
}

// The row is stored before the header is learned, so its COMPUTER value is missing and counts as
// empty: "*" matches that, "*x*" does not.
TEST_F(ReportFilter, ValueBeyondRowLengthCountsEmpty)
{
    TReportModel early;
    early.DesignAddSearch("COMPUTER");
    early.AddData("T", "x\r\n", false); // stored with the target only
    LearnSessionHeader(early);
    early.Search("*");
    EXPECT_EQ(early.FilterList().size(), 1);
    early.Search("*x*");
    EXPECT_EQ(early.FilterList().size(), 0);
}

// Two groups and three leaves make 5; the new server adds a group and a leaf, which makes 7 after
// the pass.
TEST_F(ReportFilter, AddedRowsWaitForTheNextPass)
{
    report.AddData("SRV3", Line("SRV3", "x", 1, "9", "dave"), false);
    EXPECT_EQ(report.FilterList().size(), 5);
    report.RefreshFilter(true);
    EXPECT_EQ(report.FilterList().size(), 7);
}

TEST_F(ReportFilter, SearchPatternSurvivesRebuildAndClear)
{
    report.Search("*bob*");
    report.ApplyDesign();
    EXPECT_EQ(ShownKeys(report), QStringList({"SRV1", "SRV1!12"}));
    report.ClearData();
    EXPECT_EQ(report.SearchPattern(), "*bob*");
}

// Position 0 is the item appended last, and an item that is not in the list gives -1.
TEST(ReverseList, CountsPositionsFromTheTop)
{
    TDisplayItem a, b, c, d;
    TReverseList list;
    list.append(&a); // bottom
    list.append(&b);
    list.append(&c); // top
    EXPECT_EQ(list.ReverseItem(0), &c);
    EXPECT_EQ(list.ReverseItem(2), &a);
    EXPECT_EQ(list.ReverseIndexOf(&c), 0);
    EXPECT_EQ(list.ReverseIndexOf(&a), 2);
    EXPECT_EQ(list.ReverseIndexOf(&d), -1);
}

} // namespace

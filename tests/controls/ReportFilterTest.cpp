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
        LearnSessionHeader(view);
        SessionsByServer(view);
        view.AddData("SRV1",
                     Line("SRV1", "notepad.exe", 11, "1", "alice") +
                         Line("SRV1", "calc.exe", 12, "2", "bob"),
                     false);
        view.AddData("SRV2", Line("SRV2", "vim", 13, "3", "carol"), false);
        view.RefreshFilter(true);
    }
    TReportView view;
};

struct TSearchCase {
    const char* sName;
    QString sPattern;
    QStringList sShown;
};

class ReportSearchTest : public ReportFilter, public ::testing::WithParamInterface<TSearchCase> {};

TEST_P(ReportSearchTest, ShowsMatchingLeavesAndTheirGroups)
{
    view.Search(GetParam().sPattern);
    EXPECT_EQ(ShownKeys(view), GetParam().sShown);
}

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

TEST_F(ReportFilter, WithoutSearchColumnsEveryLeafPasses)
{
    view.ClearDesigns();
    view.DesignAddIndex("COMPUTER");
    view.ApplyDesign();
    view.Search("*nothing-matches-this*");
    EXPECT_EQ(ShownKeys(view), QStringList({"SRV1", "SRV1!11", "SRV1!12", "SRV2", "SRV2!13"}));
}

TEST_F(ReportFilter, SearchColumnsOutsideTheHeaderShowNothing)
{
    view.ClearDesigns();
    view.DesignAddIndex("COMPUTER");
    view.DesignAddSearch("NOT_A_COLUMN");
    view.ApplyDesign();
    view.Search("**");
    EXPECT_TRUE(ShownKeys(view).isEmpty());
}

TEST_F(ReportFilter, SearchColumnNamesIgnoreCaseAndCountOnce)
{
    view.ClearDesigns();
    view.DesignAddIndex("COMPUTER");
    view.DesignAddSearch("user_name");
    view.DesignAddSearch("USER_NAME");
    view.ApplyDesign();
    view.Search("*carol*");
    EXPECT_EQ(ShownKeys(view), QStringList({"SRV2", "SRV2!13"}));
}

TEST_F(ReportFilter, CollapsedGroupShowsWhenHiddenLeavesMatch)
{
    TDisplayItem* group = EntryByKey(view, "SRV1");
    group->Collapsed = true;
    EntryByKey(view, "SRV1!11")->Hidden = true;
    EntryByKey(view, "SRV1!12")->Hidden = true;
    view.Search("*alice*");
    EXPECT_EQ(ShownKeys(view), QStringList({"SRV1"}));
    EXPECT_TRUE(group->MatchFlag);
    EXPECT_FALSE(EntryByKey(view, "SRV1!11")->MatchFlag); // hidden entries never get the flag
    EXPECT_FALSE(EntryByKey(view, "SRV2")->MatchFlag);
}

TEST_F(ReportFilter, HiddenGroupIsLeftOutButItsVisibleLeavesStay)
{
    EntryByKey(view, "SRV1")->Hidden = true;
    view.RefreshFilter(false);
    EXPECT_EQ(ShownKeys(view), QStringList({"SRV1!11", "SRV1!12", "SRV2", "SRV2!13"}));
}

TEST_F(ReportFilter, MatchFlagsReachEveryLevelAbove)
{
    SetView(view, "COMPUTER", "SESSION_ID", {"PROCESS_NAME"});
    view.DesignAddIndex("USER_NAME");
    view.ApplyDesign();
    view.Search("*vim*");
    EXPECT_EQ(ShownKeys(view), QStringList({"SRV2", "SRV2carol", "SRV2carol!23"}));
    EXPECT_TRUE(EntryByKey(view, "SRV2")->MatchFlag);
    EXPECT_FALSE(EntryByKey(view, "SRV1")->MatchFlag);
}

TEST_F(ReportFilter, ValueBeyondRowLengthCountsEmpty)
{
    TReportView early;
    early.DesignAddSearch("COMPUTER");
    early.AddData("T", "x\r\n", false); // stored with the target only
    LearnSessionHeader(early);
    early.Search("*");
    EXPECT_EQ(early.FilterList().size(), 1);
    early.Search("*x*");
    EXPECT_EQ(early.FilterList().size(), 0);
}

TEST_F(ReportFilter, AddedRowsWaitForTheNextPass)
{
    view.AddData("SRV3", Line("SRV3", "x", 1, "9", "dave"), false);
    EXPECT_EQ(view.FilterList().size(), 5);
    view.RefreshFilter(true);
    EXPECT_EQ(view.FilterList().size(), 7);
}

TEST_F(ReportFilter, SearchPatternSurvivesRebuildAndClear)
{
    view.Search("*bob*");
    view.ApplyDesign();
    EXPECT_EQ(ShownKeys(view), QStringList({"SRV1", "SRV1!12"}));
    view.ClearData();
    EXPECT_EQ(view.FSearch, "*bob*");
}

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

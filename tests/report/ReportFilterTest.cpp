/*
 * Checks which display entries a TReportModel shows after a search, a closed group, a change of
 * design or new rows. The fixture loads a small session view; the tests then change the pattern,
 * the designs or the rows and compare the keys in FilterList, top to bottom, with a written list.
 * Header, designs and rows go in before the filter pass, because AddData by itself leaves the
 * shown list as it was. The last test works on a few thousand rows and compares each shown
 * position with the entries' own flags.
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
        // The header comes first because a row stored before it keeps only its target. In the
        // expected keys a leaf has its group's key, "!", the number of group levels and the index
        // value, so session 2 on SRV1 is "SRV1!12".
        LearnSessionHeader(report);
        SessionsByServer(report);
        report.AddData("SRV1",
                       Line("SRV1", "notepad.exe", 11, "1", "alice") +
                           Line("SRV1", "calc.exe", 12, "2", "bob"),
                       false);
        report.AddData("SRV2", Line("SRV2", "vim", 13, "3", "carol"), false);
        report.RefreshFilter(true);
    }
    TReportModel report;
};

struct TSearchCase {
    const char* sName;
    QString sPattern;
    QStringList sShown;
};

class ReportSearchTest : public ReportFilter, public ::testing::WithParamInterface<TSearchCase> {};

TEST_P(ReportSearchTest, ShowsMatchingLeavesAndTheirGroups)
{
    report.Search(GetParam().sPattern);
    EXPECT_EQ(ShownKeys(report), GetParam().sShown);
}

// "*12*" finds nothing although calc.exe has process id 12 and its leaf has the key SRV1!12:
// neither that column nor the key is searched. "?o?" has to cover a whole value, so it takes bob
// and not carol.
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
        TSearchCase{"question-mark", "?o?", {"SRV1", "SRV1!12"}},
        // Values as long as the pattern's characters other than "*" match;
        // the shorter ones (server names, session numbers) cannot.
        TSearchCase{
            "exactly-as-long-as-the-pattern", "*?????*", {"SRV1", "SRV1!11", "SRV2", "SRV2!13"}}),
    ReportFixtures::CaseName());

TEST_F(ReportFilter, WithoutSearchColumnsEveryLeafPasses)
{
    // ClearDesigns drops the group levels and search columns but leaves the entry design, so the
    // leaves keep the session number in their keys without a new SetIndex.
    report.ClearDesigns();
    report.DesignAddIndex("COMPUTER");
    report.ApplyDesign();
    report.Search("*nothing-matches-this*");
    EXPECT_EQ(ShownKeys(report), QStringList({"SRV1", "SRV1!11", "SRV1!12", "SRV2", "SRV2!13"}));
}

TEST_F(ReportFilter, SearchColumnsOutsideTheHeaderShowNothing)
{
    report.ClearDesigns();
    report.DesignAddIndex("COMPUTER");
    // A search column is named but the header has none like it, so there is no value to match and
    // even "**" fails. With no search column named at all, every leaf passes.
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

TEST_F(ReportFilter, CollapsedGroupShowsWhenHiddenLeavesMatch)
{
    TDisplayItem* group = EntryByKey(report, "SRV1");
    // Closing the group first means alice is found only on a hidden leaf. If hidden leaves were
    // left out of the matching, a closed group would vanish from the search.
    report.SetCollapsed(group, true);
    report.Search("*alice*");
    EXPECT_EQ(ShownKeys(report), QStringList({"SRV1"}));
    EXPECT_TRUE(group->MatchFlag());
    EXPECT_FALSE(EntryByKey(report, "SRV1!11")->MatchFlag()); // hidden entries never get the flag
    EXPECT_FALSE(EntryByKey(report, "SRV2")->MatchFlag());
}

TEST_F(ReportFilter, HiddenGroupIsLeftOutAndRowsArrivingBelowStayHidden)
{
    // Without search columns every leaf passes, so only the hidden flags decide. SetView makes one
    // group level; the second is added after it and needs its own ApplyDesign.
    SetView(report, "COMPUTER", "SESSION_ID", {});
    report.DesignAddIndex("USER_NAME");
    report.ApplyDesign();
    report.SetCollapsed(EntryByKey(report, "SRV1"), true);
    // A row that arrives under a closed group entry stays out of sight, as
    // does a new group entry there.
    report.AddData("SRV1", Line("SRV1", "top", 14, "4", "alice"), false);
    report.AddData("SRV1", Line("SRV1", "top", 15, "5", "erin"), false);
    report.RefreshFilter(false);
    EXPECT_TRUE(EntryByKey(report, "SRV1alice")->Hidden());
    EXPECT_TRUE(EntryByKey(report, "SRV1alice!24")->Hidden());
    EXPECT_TRUE(EntryByKey(report, "SRV1erin")->Hidden());
    EXPECT_TRUE(EntryByKey(report, "SRV1erin!25")->Hidden());
    EXPECT_EQ(ShownKeys(report), QStringList({"SRV1", "SRV2", "SRV2carol", "SRV2carol!23"}));
    report.SetCollapsed(EntryByKey(report, "SRV1"), false);
    // SRV1 opens to itself, the groups alice, bob and erin and four sessions, which makes 8; SRV2,
    // carol and her session add 3.
    EXPECT_EQ(ShownKeys(report).size(), 11);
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

TEST_F(ReportFilter, ValueBeyondRowLengthCountsEmpty)
{
    TReportModel early;
    early.DesignAddSearch("COMPUTER");
    early.AddData("T", "x\r\n", false); // stored with the target only
    // COMPUTER is now column 1 while the stored row has length 1, so its value reads as empty: "*"
    // matches that and "*x*" does not, though x was in the text.
    LearnSessionHeader(early);
    early.Search("*");
    EXPECT_EQ(early.FilterList().size(), 1);
    early.Search("*x*");
    EXPECT_EQ(early.FilterList().size(), 0);
}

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

// Enough entries for many nodes of the display list, a search that shows
// every third process, and one server closed: positions read forwards,
// backwards and at random agree with the entries' flags, before and after a
// server's rows are replaced.
TEST(ReportShownPositions, AgreeWithTheFlagsInEveryOrderOfReading)
{
    TReportModel report;
    LearnSessionHeader(report);
    ProcessesByServer(report);
    // Numbers that divide by 3 give the process px, the others py. No other searched value holds
    // an x, so "*x*" picks exactly the px rows.
    auto listing = [](const QString& sServer, int iFrom, int iCount) {
        QString s;
        for (int i = iFrom; i < iFrom + iCount; ++i)
            s += Line(sServer, QStringLiteral("p%1").arg(i % 3 == 0 ? "x" : "y"), i, "1", "u");
        return s;
    };
    for (int s = 0; s < 4; ++s)
        report.UpdateData(QStringLiteral("SRV%1").arg(s),
                          listing(QStringLiteral("SRV%1").arg(s), 0, 700), false);
    report.Search("*x*");
    report.SetCollapsed(EntryByKey(report, "SRV2"), true);
    // A failed ASSERT leaves only this lambda, and the test goes on with its next step.
    auto check = [&report](const char* sWhen) {
        std::vector<const TDisplayItem*> expected;
        for (const TDisplayItem* e : report.DisplayList())
            if (e->HasChildren() ? (!e->Hidden() && e->MatchFlag()) : e->MatchFlag())
                expected.push_back(e);
        const TReverseList& shown = report.FilterList();
        ASSERT_EQ(shown.size(), qsizetype(expected.size())) << sWhen;
        for (int p = 0; p < int(expected.size()); ++p)
            ASSERT_EQ(shown.ReverseItem(p), expected[size_t(p)]) << sWhen << " forwards " << p;
        for (int p = int(expected.size()) - 1; p >= 0; --p)
            ASSERT_EQ(shown.ReverseItem(p), expected[size_t(p)]) << sWhen << " backwards " << p;
        for (int k = 0; k < 200; ++k) {
            // 7919 is prime and the lists here are longer than 200, so the reads land on 200
            // different positions; with 706 entries they begin 0, 153, 306.
            const int p = (k * 7919) % int(expected.size());
            ASSERT_EQ(shown.ReverseItem(p), expected[size_t(p)]) << sWhen << " at " << p;
            ASSERT_EQ(shown.ReverseIndexOf(expected[size_t(p)]), p) << sWhen;
        }
        EXPECT_EQ(shown.ReverseItem(int(expected.size())), nullptr);
        EXPECT_EQ(shown.ReverseItem(-1), nullptr);
        for (const TDisplayItem* e : report.DisplayList()) {
            if (e->Hidden()) {
                EXPECT_EQ(shown.ReverseIndexOf(e), -1) << sWhen;
            }
        }
    };
    check("after the search");
    // Numbers 0 to 699 hold 234 multiples of 3. Three open servers show that many each, and the
    // four group entries make it 706.
    ASSERT_EQ(report.FilterList().size(), 4 + 3 * 234); // SRV2 shows closed
    // UpdateData and DeleteData bring the shown list up to date themselves, so no RefreshFilter
    // comes before the checks. Numbers 350 to 949 leave SRV1 with 200 px rows.
    report.UpdateData("SRV1", listing("SRV1", 350, 600), false);
    check("after a server's rows were replaced");
    report.DeleteData("SRV0");
    check("after a server's rows were deleted");
}

} // namespace

/*
 * Checks how a report model turns rows of text into a sorted tree of groups and leaf entries.
 * Tests choose a view, add rows under a target name, then compare the keys, parents and indents of
 * the resulting entries. A leaf key is its group's key, "!", the number of group designs, and the
 * value of the index column if the view has one: session 2 on SRV1 gives "SRV1!12". Each group
 * level indents by 25 and a leaf by 5 more. Further tests cover which state survives a rebuild, a
 * deleted row or a cleared list.
 */
#include "ReportFixtures.h"

#include <gtest/gtest.h>

using namespace ReportFixtures;

namespace {

class ReportTree : public ::testing::Test {
protected:
    // The header has to be learned before the tests add rows, because views name their columns and
    // the rows carry only values.
    void SetUp() override { LearnSessionHeader(report); }
    TReportModel report;
};

TEST_F(ReportTree, SessionViewSharesOneLeafPerSession)
{
    // Both rows have session 2 on SRV1, so both make the key "SRV1!12" and only one leaf results,
    // although process and user differ.
    SessionsByServer(report);
    report.AddData("SRV1",
                   Line("SRV1", "a.exe", 1, "2", "alice") + Line("SRV1", "b.exe", 2, "2", "bob"),
                   false);
    EXPECT_EQ(Keys(report), QStringList({"SRV1", "SRV1!12"}));
    const TDisplayItem* leaf = EntryByKey(report, "SRV1!12");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->ReportItem(), report.DataItem(0)); // the first row stands for the session
    EXPECT_EQ(leaf->Parent(), EntryByKey(report, "SRV1"));
    EXPECT_EQ(leaf->Indent(), 30);
    EXPECT_EQ(leaf->Parent()->Indent(), 0);
    EXPECT_TRUE(leaf->Parent()->HasChildren());
    EXPECT_FALSE(leaf->HasChildren());
    EXPECT_EQ(leaf->DesignItem(), report.DesignItem());
}

TEST_F(ReportTree, ProcessViewLeavesShareTheirGroupsKey)
{
    // This view has no index column, so both leaves get the key "SRV1!1" and still remain two
    // entries. A key therefore does not identify a single leaf here.
    ProcessesByServer(report);
    report.AddData("SRV1", Line("SRV1", "a", 1, "1", "u") + Line("SRV1", "b", 2, "1", "u"), false);
    EXPECT_EQ(Keys(report), QStringList({"SRV1", "SRV1!1", "SRV1!1"}));
}

// A leaf entry without an index column stands for its own row: such entries
// stand in the order their rows came, ten after nine, and a row that came
// later stands after them even when an earlier row went in between.
TEST_F(ReportTree, LeavesWithoutIndexStandInArrivalOrder)
{
    ProcessesByServer(report);
    // Leaves in this view share their group's key, so they are told apart by the process name in
    // value 2. Groups are listed by their key.
    auto names = [this] {
        QStringList n;
        for (const TDisplayItem* e : report.DisplayList())
            n.append(e->HasChildren() ? e->Key() : e->ReportItem()->Value(2));
        return n;
    };
    QString text;
    // Twelve rows are needed to tell arrival order from text order, which would put p10 and p11
    // before p2.
    for (int i = 0; i < 12; ++i)
        text += Line("SRV1", QStringLiteral("p%1").arg(i), i, "1", "u");
    report.AddData("SRV1", text, false);
    report.AddData("SRV2", Line("SRV2", "q", 20, "1", "u"), false);
    report.AddData("X", Line("SRV1", "late", 30, "1", "u"), false);
    EXPECT_EQ(names(), QStringList({"SRV1", "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8",
                                    "p9", "p10", "p11", "late", "SRV2", "q"}));
    // The update replaces the rows of target SRV1 only. "late" came in under target X, so it stays
    // although its server column says SRV1. The new p5 counts as a later arrival and stands after
    // it.
    report.UpdateData("SRV1", Line("SRV1", "p5", 5, "1", "u") + Line("SRV1", "new", 40, "1", "u"),
                      false);
    EXPECT_EQ(names(), QStringList({"SRV1", "late", "p5", "new", "SRV2", "q"}));
}

TEST_F(ReportTree, StatusLogLinesStandInArrivalOrder)
{
    TReportModel log;
    // With the group designs cleared, the log is a flat list: key "!0", indent 5 and no parent.
    // The entry design alone supplies the text and the searched column.
    log.ClearDesigns();
    log.DesignItem()->SetDescription("$!MESSAGE!$");
    log.DesignAddSearch("MESSAGE");
    log.ApplyDesign();
    log.AddData(QString(), "MESSAGE, ERROR, TIME\r\n", true);
    for (int i = 0; i < 12; ++i)
        log.AddData("Log", QStringLiteral("line%1, FALSE, now\r\n").arg(i), false);
    // The order is read through the filter list, where ReverseItem(0) is the first line and
    // ReverseItem(11) the last.
    log.RefreshFilter(true);
    QStringList order;
    for (int p = 0; p < log.FilterList().size(); ++p)
        order.append(log.FilterList().ReverseItem(p)->ReportItem()->Value(1));
    EXPECT_EQ(order, QStringList({"line0", "line1", "line2", "line3", "line4", "line5", "line6",
                                  "line7", "line8", "line9", "line10", "line11"}));
    const TDisplayItem* last = log.FilterList().ReverseItem(11);
    EXPECT_EQ(last->Key(), "!0");
    EXPECT_EQ(last->Indent(), 5);
    EXPECT_EQ(last->Parent(), nullptr);
}

TEST_F(ReportTree, SessionTenBeforeSessionTwo)
{
    SessionsByServer(report);
    report.AddData("SRV1", Line("SRV1", "a", 1, "2", "u") + Line("SRV1", "b", 2, "10", "u"), false);
    // Index values sort as text, not as numbers: "SRV1!110" comes before "SRV1!12" because "1"
    // sorts before "2" at the first differing character.
    EXPECT_EQ(Keys(report), QStringList({"SRV1", "SRV1!110", "SRV1!12"}));
}

TEST_F(ReportTree, GroupValuesDifferingInCaseShareOneGroup)
{
    SessionsByServer(report);
    report.AddData("a", Line("SRV1", "a", 1, "1", "u"), false);
    report.AddData("b", Line("srv1", "b", 2, "2", "u"), false);
    // The group keeps the spelling of the row that made it, while a leaf key uses its own row's
    // spelling. Hence "srv1!12" has the parent "SRV1".
    EXPECT_EQ(Keys(report), QStringList({"SRV1", "SRV1!11", "srv1!12"}));
    EXPECT_EQ(report.ParentList().size(), 1);
    EXPECT_EQ(EntryByKey(report, "srv1!12")->Parent(), EntryByKey(report, "SRV1"));
}

TEST_F(ReportTree, EmptyGroupValueMakesGroupWithEmptyKey)
{
    SessionsByServer(report);
    report.AddData("a", Line("", "a", 1, "1", "u"), false);
    // An empty server name still makes a real group, unlike an unknown column, which makes none.
    EXPECT_EQ(Keys(report), QStringList({"", "!11"}));
    EXPECT_TRUE(report.DisplayList().First()->HasChildren());
}

TEST_F(ReportTree, TwoLevelKeysJoinWithoutSeparator)
{
    SetView(report, "COMPUTER", QString(), {});
    report.DesignAddIndex("USER_NAME");
    report.ApplyDesign();
    report.AddData("a", Line("SRV1", "p", 1, "1", "alice"), false);
    report.AddData("b", Line("SRV10", "q", 2, "1", "bob"), false);
    const QStringList keys = Keys(report);
    // The list follows whole keys, so a user group need not stand directly below its server:
    // "SRV10bob" precedes "SRV1alice" because "0" sorts before "a".
    EXPECT_EQ(keys,
              QStringList({"SRV1", "SRV10", "SRV10bob", "SRV10bob!2", "SRV1alice", "SRV1alice!2"}));
    const TDisplayItem* alice = EntryByKey(report, "SRV1alice");
    EXPECT_EQ(alice->Parent(), EntryByKey(report, "SRV1"));
    EXPECT_EQ(alice->Indent(), 25);
    EXPECT_EQ(EntryByKey(report, "SRV1alice!2")->Indent(), 55);
}

// SRV1 with 0alice and SRV10 with alice make the same second-level key:
// the entry stands for the first row that made it, under that row's server.
// When that row goes, the entry stands for the next row that found it, and
// moves under that row's server, and the search follows it there.
TEST_F(ReportTree, EntryWhoseRowGoesStandsForTheNextRowThatFoundIt)
{
    SetView(report, "COMPUTER", QString(), {"USER_NAME"});
    report.DesignAddIndex("USER_NAME");
    report.ApplyDesign();
    report.AddData("A", Line("SRV1", "x", 1, "1", "0alice"), false);
    report.AddData("B", Line("SRV10", "y", 2, "1", "alice"), false);
    // This row keeps SRV1 in the report after target A is deleted. SRV1 then disappears from the
    // shown keys because of the search, not for lack of rows.
    report.AddData("C", Line("SRV1", "z", 3, "1", "bob"), false);
    report.Search("*alice*");
    const TDisplayItem* shared = EntryByKey(report, "SRV10alice");
    EXPECT_EQ(shared->Parent(), EntryByKey(report, "SRV1"));
    EXPECT_EQ(shared->Target(), "A");
    // SRV10 is not shown although one of its rows matches: the shared entry hangs under SRV1, so
    // the search shows that parent.
    EXPECT_EQ(ShownKeys(report),
              QStringList({"SRV1", "SRV10alice", "SRV10alice!2", "SRV10alice!2"}));
    report.DeleteData("A");
    // The same pointer must come back: the entry is moved to its new row and parent, not replaced
    // by a new one.
    EXPECT_EQ(EntryByKey(report, "SRV10alice"), shared);
    EXPECT_EQ(shared->Parent(), EntryByKey(report, "SRV10"));
    EXPECT_EQ(shared->Target(), "B");
    EXPECT_EQ(shared->Indent(), 25);
    EXPECT_EQ(ShownKeys(report), QStringList({"SRV10", "SRV10alice", "SRV10alice!2"}));
}

TEST_F(ReportTree, IndexTargetGroupsByRowTarget)
{
    // TARGET is not a column of the row text but the name passed to AddData, so two identical rows
    // fall into two groups.
    SetView(report, "TARGET", QString(), {});
    report.AddData("hostA", Line("SRV1", "p", 1, "1", "u"), false);
    report.AddData("hostB", Line("SRV1", "p", 1, "1", "u"), false);
    EXPECT_EQ(Keys(report), QStringList({"hostA", "hostA!1", "hostB", "hostB!1"}));
}

TEST_F(ReportTree, UnknownGroupColumnIsSkipped)
{
    SetView(report, "NO_SUCH_COLUMN", QString(), {});
    report.AddData("a", Line("SRV1", "p", 1, "1", "u"), false);
    // The skipped level still counts in the key, giving "!1" and not "!0", but it adds no indent
    // and no parent.
    EXPECT_EQ(Keys(report), QStringList({"!1"}));
    EXPECT_EQ(report.DisplayList().First()->Indent(), 5);
}

TEST_F(ReportTree, IndexColumnFoundTrimmedAndIgnoringCase)
{
    SetView(report, " computer\t", QString(), {});
    report.AddData("a", Line("SRV1", "p", 1, "1", "u"), false);
    EXPECT_EQ(Keys(report), QStringList({"SRV1", "SRV1!1"}));
}

TEST_F(ReportTree, ClearDesignsThenApplyGivesFlatList)
{
    SessionsByServer(report);
    report.AddData("a", Line("SRV1", "p", 1, "1", "u") + Line("SRV2", "p", 1, "2", "u"), false);
    report.ClearDesigns();
    report.DesignItem()->SetIndex(QString());
    report.ApplyDesign();
    // Two rows with equal keys stay two entries, because without an index column each row has its
    // own leaf.
    EXPECT_EQ(Keys(report), QStringList({"!0", "!0"}));
    for (const TDisplayItem* e : report.DisplayList()) {
        EXPECT_EQ(e->Indent(), 5);
        EXPECT_EQ(e->Parent(), nullptr);
    }
}

TEST_F(ReportTree, EntriesKeepUsableDesignsUntilTheRebuild)
{
    SessionsByServer(report);
    report.AddData("a", Line("SRV1", "p", 1, "1", "u"), false);
    report.ClearDesigns();
    // Entries on display still refer to the cleared designs, so those objects must outlive
    // ClearDesigns until ApplyDesign has rebuilt the entries.
    report.DesignAddIndex("USER_NAME")->SetTitle("new");
    // Under the address sanitizer a freed design would fail here.
    for (const TDisplayItem* e : report.DisplayList())
        EXPECT_FALSE(e->DesignItem()->Title().isNull() && e->DesignItem()->Index().isNull());
    EXPECT_EQ(report.DisplayList().First()->DesignItem()->Title(), "$!COMPUTER!$");
    report.ApplyDesign();
    EXPECT_EQ(report.DisplayList().First()->DesignItem()->Title(), "new");
}

TEST_F(ReportTree, ChangedDesignTakesEffectAtNextApply)
{
    ProcessesByServer(report);
    report.AddData("a", Line("SRV1", "p", 1, "1", "alice"), false);
    report.DesignList().first()->SetIndex("USER_NAME");
    report.AddData("a", Line("SRV2", "q", 2, "1", "bob"), false);
    // Only the new row is grouped by the changed column; the existing entry keeps its old place.
    // The order also shows that keys sort ignoring case, as "bob" comes before "SRV1".
    EXPECT_EQ(Keys(report), QStringList({"bob", "bob!1", "SRV1", "SRV1!1"}));
    // No row has this target, yet the call rebuilds the whole list, and the first row moves from
    // "SRV1" to "alice".
    report.DeleteData("nobody");
    EXPECT_EQ(Keys(report), QStringList({"alice", "alice!1", "bob", "bob!1"}));
}

TEST_F(ReportTree, ApplyDesignForgetsSelectionCollapseStatesAndLayout)
{
    SessionsByServer(report);
    report.AddData("a", Line("SRV1", "p", 1, "1", "u"), false);
    report.RefreshFilter(true);
    TDisplayItem* group = EntryByKey(report, "SRV1");
    report.ToggleSelection(group);
    report.SetCollapsed(group, true);
    for (TDisplayItem* e : report.DisplayList())
        e->SetLayout(TRect{0, 0, 10, 10}, TRect{0, 0, 10, 10}, TRect{0, 0, 10, 10});
    // These checks make sure there is state to lose; without them the expectations after the
    // rebuild could pass on untouched entries.
    ASSERT_EQ(report.GetSelectedCount(), 1);
    ASSERT_TRUE(EntryByKey(report, "SRV1!11")->Hidden());
    // No row changes, yet every entry comes out as a new one would.
    report.ApplyDesign();
    for (const TDisplayItem* e : report.DisplayList()) {
        EXPECT_FALSE(e->Selected());
        EXPECT_FALSE(e->Collapsed());
        EXPECT_FALSE(e->Hidden());
        EXPECT_TRUE(e->DropRect().IsEmpty());
        EXPECT_TRUE(e->SelectRect().IsEmpty());
        EXPECT_TRUE(e->BoxRect().IsEmpty());
    }
    EXPECT_EQ(report.GetSelectedCount(), 0);
    // The rebuild also refills the filter list, with the group and its leaf, without a
    // RefreshFilter call here.
    EXPECT_EQ(report.FilterList().size(), 2);
}

TEST_F(ReportTree, RowUnderCollapsedGroupStartsHidden)
{
    SessionsByServer(report);
    report.AddData("a", Line("SRV1", "p", 1, "1", "u"), false);
    report.SetCollapsed(EntryByKey(report, "SRV1"), true);
    // One call adds a leaf to the collapsed group and a new group beside it, so hiding must follow
    // each entry's own parent.
    report.AddData("a", Line("SRV1", "p", 2, "2", "u") + Line("SRV2", "p", 3, "3", "u"), false);
    EXPECT_TRUE(EntryByKey(report, "SRV1!12")->Hidden());
    EXPECT_TRUE(EntryByKey(report, "SRV1!11")->Hidden());
    EXPECT_FALSE(EntryByKey(report, "SRV2")->Hidden());
    EXPECT_FALSE(EntryByKey(report, "SRV2!13")->Hidden());
}

TEST_F(ReportTree, ClearDisplayListKeepsRows)
{
    ProcessesByServer(report);
    report.AddData("a", Line("SRV1", "p", 1, "1", "u"), false);
    report.Search("*p*");
    report.ClearDisplayList();
    EXPECT_TRUE(report.DisplayList().IsEmpty());
    EXPECT_TRUE(report.ParentList().isEmpty());
    EXPECT_EQ(report.DataCount(), 1);
    EXPECT_EQ(report.SearchPattern(), "*p*");
    report.AddData("a", Line("SRV2", "p", 2, "1", "u"), false);
    // Adding a row makes entries for that row only. The earlier row is still stored but returns to
    // the list only when ApplyDesign rebuilds it from all rows.
    EXPECT_EQ(Keys(report), QStringList({"SRV2", "SRV2!1"}));
    report.ApplyDesign();
    EXPECT_EQ(Keys(report), QStringList({"SRV1", "SRV1!1", "SRV2", "SRV2!1"}));
}

TEST_F(ReportTree, DesignAddIndexInsertsBeforeEntryDesign)
{
    TDesignItem* first = report.DesignAddIndex("COMPUTER");
    TDesignItem* second = report.DesignAddIndex("USER_NAME");
    // A new model already holds the entry design, so two added levels make three. The entry design
    // stays last, and the levels keep the order in which they were added.
    ASSERT_EQ(report.DesignList().size(), 3);
    EXPECT_EQ(report.DesignList().at(0), first);
    EXPECT_EQ(report.DesignList().at(1), second);
    EXPECT_EQ(report.DesignList().at(2), report.DesignItem());
    EXPECT_EQ(first->IndexType(), itStandard);
    EXPECT_EQ(report.DesignItem()->IndexType(), itNone);
}

} // namespace

/*
 * Checks which keys, parents, indents and order the report view gives its entries, and what a
 * rebuild keeps or drops. A leaf key joins the group values, an exclamation mark, the position of
 * the leaf's design, and then either its index column's value or, without one, the number of
 * entries so far and the position again. Tests feed rows through AddData and compare Keys(view)
 * with literal strings, so the expected counts depend on how many rows went in before and in what
 * order.
 */
#include "ReportFixtures.h"

#include <gtest/gtest.h>

using namespace ReportFixtures;

namespace {

// GoogleTest builds a new fixture for each test, so no rows or designs carry over from one to the
// next.
class ReportTree : public ::testing::Test {
protected:
    void SetUp() override { LearnSessionHeader(view); }
    TReportView view;
};

TEST_F(ReportTree, SessionViewSharesOneLeafPerSession)
{
    SessionsByServer(view);
    view.AddData("SRV1",
                 Line("SRV1", "a.exe", 1, "2", "alice") + Line("SRV1", "b.exe", 2, "2", "bob"),
                 false);
    // Both rows have session 2, so the second finds the leaf SRV1!12 (position 1, value 2) and
    // adds no entry.
    EXPECT_EQ(Keys(view), QStringList({"SRV1", "SRV1!12"}));
    const TDisplayItem* leaf = EntryByKey(view, "SRV1!12");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->ReportItem, view.DataItem(0)); // the first row stands for the session
    EXPECT_EQ(leaf->Parent, EntryByKey(view, "SRV1"));
    // One group level adds 25 and the leaf itself 5.
    EXPECT_EQ(leaf->Indent, 30);
    EXPECT_EQ(leaf->Parent->Indent, 0);
    EXPECT_TRUE(leaf->Parent->HasChildren);
    EXPECT_FALSE(leaf->HasChildren);
    EXPECT_EQ(leaf->DesignItem, view.DesignItem);
}

TEST_F(ReportTree, ProcessViewLeafKeysEndInRunningCount)
{
    ProcessesByServer(view);
    view.AddData("SRV1", Line("SRV1", "a", 1, "1", "u") + Line("SRV1", "b", 2, "1", "u"), false);
    EXPECT_EQ(Keys(view), QStringList({"SRV1", "SRV1!111", "SRV1!121"}));
}

TEST_F(ReportTree, CountTenSortsBeforeCountNineInOneGroup)
{
    ProcessesByServer(view);
    QString text;
    for (int i = 0; i < 10; ++i)
        text += Line("SRV1", QStringLiteral("p%1").arg(i), i, "1", "u");
    view.AddData("SRV1", text, false);
    const QStringList keys = Keys(view);
    // The tenth row meets 10 entries, the group and nine leaves, so its key ends in 1, 10, 1. As
    // text 1101 sorts even before the first row's 111, which puts it right below the group.
    EXPECT_LT(keys.indexOf("SRV1!1101"), keys.indexOf("SRV1!191"));
    EXPECT_EQ(keys.at(1), "SRV1!1101");
}

TEST_F(ReportTree, StatusLogKeysCompareAsText)
{
    TReportView log;
    log.ClearDesigns();
    log.DesignItem->Description = "$!MESSAGE!$";
    log.DesignAddSearch("MESSAGE");
    log.ApplyDesign();
    log.AddData(QString(), "MESSAGE, ERROR, TIME\r\n", true);
    for (int i = 0; i < 12; ++i)
        log.AddData("Log", QStringLiteral("line%1, FALSE, now\r\n").arg(i), false);
    log.RefreshFilter(true);
    QStringList order;
    // The filter list runs from bottom to top, so ReverseItem reads it in display order.
    for (int p = 0; p < log.FilterList().size(); ++p)
        order.append(log.FilterList().ReverseItem(p)->ReportItem->Value(1));
    EXPECT_EQ(order, QStringList({"line0", "line1", "line10", "line11", "line2", "line3", "line4",
                                  "line5", "line6", "line7", "line8", "line9"}));
    // Without groups the leaf design has position 0, and line10 meets 10 entries: !0, 10, 0. The
    // key of line1, !010, is a prefix of that and sorts just before it.
    EXPECT_EQ(EntryByKey(log, "!0100")->ReportItem->Value(1), "line10");
    EXPECT_EQ(EntryByKey(log, "!0100")->Indent, 5);
    EXPECT_EQ(EntryByKey(log, "!0100")->Parent, nullptr);
}

TEST_F(ReportTree, SessionTenBeforeSessionTwo)
{
    SessionsByServer(view);
    view.AddData("SRV1", Line("SRV1", "a", 1, "2", "u") + Line("SRV1", "b", 2, "10", "u"), false);
    // After the common SRV1!1 the text comparison sees the 1 of session 10 before the 2.
    EXPECT_EQ(Keys(view), QStringList({"SRV1", "SRV1!110", "SRV1!12"}));
}

TEST_F(ReportTree, GroupValuesDifferingInCaseShareOneGroup)
{
    SessionsByServer(view);
    view.AddData("a", Line("SRV1", "a", 1, "1", "u"), false);
    view.AddData("b", Line("srv1", "b", 2, "2", "u"), false);
    // The lookup ignores case, so srv1 finds the group SRV1, but the leaf key keeps the row's own
    // spelling.
    EXPECT_EQ(Keys(view), QStringList({"SRV1", "SRV1!11", "srv1!12"}));
    EXPECT_EQ(view.ParentList().size(), 1);
    EXPECT_EQ(EntryByKey(view, "srv1!12")->Parent, EntryByKey(view, "SRV1"));
}

TEST_F(ReportTree, EmptyGroupValueMakesGroupWithEmptyKey)
{
    SessionsByServer(view);
    view.AddData("a", Line("", "a", 1, "1", "u"), false);
    // Unlike an unknown column, an empty value still opens a group.
    EXPECT_EQ(Keys(view), QStringList({"", "!11"}));
    EXPECT_TRUE(view.poDisplayList.First()->HasChildren);
}

TEST_F(ReportTree, TwoLevelKeysJoinWithoutSeparator)
{
    SetView(view, "COMPUTER", QString(), {});
    view.DesignAddIndex("USER_NAME");
    view.ApplyDesign();
    view.AddData("a", Line("SRV1", "p", 1, "1", "alice"), false);
    view.AddData("b", Line("SRV10", "q", 2, "1", "bob"), false);
    const QStringList keys = Keys(view);
    // The leaf design has position 2 here. The row of alice meets 2 entries (!2, 2, 2), that of
    // bob 5 (!2, 5, 2). Digits sort before letters, so all of SRV10 stands between SRV1 and its
    // child SRV1alice: parents cannot be read off from neighbouring entries.
    EXPECT_EQ(keys, QStringList({"SRV1", "SRV10", "SRV10bob", "SRV10bob!252", "SRV1alice",
                                 "SRV1alice!222"}));
    const TDisplayItem* alice = EntryByKey(view, "SRV1alice");
    EXPECT_EQ(alice->Parent, EntryByKey(view, "SRV1"));
    EXPECT_EQ(alice->Indent, 25);
    EXPECT_EQ(EntryByKey(view, "SRV1alice!222")->Indent, 55);
}

TEST_F(ReportTree, IndexTargetGroupsByRowTarget)
{
    SetView(view, "TARGET", QString(), {});
    view.AddData("hostA", Line("SRV1", "p", 1, "1", "u"), false);
    view.AddData("hostB", Line("SRV1", "p", 1, "1", "u"), false);
    // The rows differ only in the target given to AddData. The leaf of hostB meets 3 entries, two
    // of hostA and its own group.
    EXPECT_EQ(Keys(view), QStringList({"hostA", "hostA!111", "hostB", "hostB!131"}));
}

TEST_F(ReportTree, UnknownGroupColumnIsSkipped)
{
    SetView(view, "NO_SUCH_COLUMN", QString(), {});
    view.AddData("a", Line("SRV1", "p", 1, "1", "u"), false);
    // The leaf design keeps position 1 although its group is skipped, and the count is 0: !1, 0,
    // 1.
    EXPECT_EQ(Keys(view), QStringList({"!101"}));
    EXPECT_EQ(view.poDisplayList.First()->Indent, 5);
}

TEST_F(ReportTree, IndexColumnFoundTrimmedAndIgnoringCase)
{
    SetView(view, " computer\t", QString(), {});
    view.AddData("a", Line("SRV1", "p", 1, "1", "u"), false);
    EXPECT_EQ(Keys(view), QStringList({"SRV1", "SRV1!111"}));
}

TEST_F(ReportTree, ClearDesignsThenApplyGivesFlatList)
{
    SessionsByServer(view);
    view.AddData("a", Line("SRV1", "p", 1, "1", "u") + Line("SRV2", "p", 1, "2", "u"), false);
    view.ClearDesigns();
    view.DesignItem->Index.clear();
    view.ApplyDesign();
    // The rebuild restarts the count, so the rows meet 0 and 1 entries, with the leaf design now
    // at position 0.
    EXPECT_EQ(Keys(view), QStringList({"!000", "!010"}));
    for (const TDisplayItem* e : view.poDisplayList) {
        EXPECT_EQ(e->Indent, 5);
        EXPECT_EQ(e->Parent, nullptr);
    }
}

TEST_F(ReportTree, EntriesKeepUsableDesignsUntilTheRebuild)
{
    SessionsByServer(view);
    view.AddData("a", Line("SRV1", "p", 1, "1", "u"), false);
    view.ClearDesigns();
    view.DesignAddIndex("USER_NAME")->Title = "new";
    // Under the address sanitizer a freed design would fail here.
    for (const TDisplayItem* e : view.poDisplayList)
        EXPECT_FALSE(e->DesignItem->Title.isNull() && e->DesignItem->Index.isNull());
    // Entries point at the designs they were placed with, so those must stay alive after
    // ClearDesigns until the rebuild.
    EXPECT_EQ(view.poDisplayList.First()->DesignItem->Title, "$!COMPUTER!$");
    view.ApplyDesign();
    EXPECT_EQ(view.poDisplayList.First()->DesignItem->Title, "new");
}

TEST_F(ReportTree, ChangedDesignTakesEffectAtNextApply)
{
    ProcessesByServer(view);
    view.AddData("a", Line("SRV1", "p", 1, "1", "alice"), false);
    view.DesignList().first()->Index = "USER_NAME";
    view.AddData("a", Line("SRV2", "q", 2, "1", "bob"), false);
    // The new row already uses the changed index, while the row filed earlier keeps its old keys.
    EXPECT_EQ(Keys(view), QStringList({"bob", "bob!131", "SRV1", "SRV1!111"}));
    // No row has this target, but a deletion rebuilds all the same and so regroups the first row
    // by user.
    view.DeleteData("nobody");
    EXPECT_EQ(Keys(view), QStringList({"alice", "alice!111", "bob", "bob!131"}));
}

TEST_F(ReportTree, RebuildForgetsSelectionAndCollapseStates)
{
    SessionsByServer(view);
    view.AddData("a", Line("SRV1", "p", 1, "1", "u"), false);
    for (TDisplayItem* e : view.poDisplayList) {
        e->Selected = true;
        e->Collapsed = true;
        e->Hidden = true;
        e->BoxRect = TRect{0, 0, 10, 10};
    }
    // An update for an unknown target also rebuilds, which replaces the entries together with
    // their flags.
    view.UpdateData("nobody", QString(), false);
    for (const TDisplayItem* e : view.poDisplayList) {
        EXPECT_FALSE(e->Selected);
        EXPECT_FALSE(e->Collapsed);
        EXPECT_FALSE(e->Hidden);
        // New entries: the rectangles are the scroll range's fresh measurement.
        EXPECT_NE(e->BoxRect, (TRect{0, 0, 10, 10}));
    }
    EXPECT_EQ(view.GetSelectedCount(), 0);
    EXPECT_EQ(view.FilterList().size(), 2);
}

TEST_F(ReportTree, RowUnderCollapsedGroupStartsVisible)
{
    SessionsByServer(view);
    view.AddData("a", Line("SRV1", "p", 1, "1", "u"), false);
    TDisplayItem* group = EntryByKey(view, "SRV1");
    group->Collapsed = true;
    EntryByKey(view, "SRV1!11")->Hidden = true;
    view.AddData("a", Line("SRV1", "p", 2, "2", "u"), false);
    // Adding a row does not rebuild: the old leaf keeps its Hidden flag, and the new one does not
    // take over the group's collapsed state.
    EXPECT_FALSE(EntryByKey(view, "SRV1!12")->Hidden);
    EXPECT_TRUE(EntryByKey(view, "SRV1!11")->Hidden);
}

TEST_F(ReportTree, ClearDisplayListKeepsRowsAndRestartsCount)
{
    ProcessesByServer(view);
    view.AddData("a", Line("SRV1", "p", 1, "1", "u"), false);
    view.Search("*p*");
    view.ClearDisplayList();
    EXPECT_TRUE(view.poDisplayList.IsEmpty());
    EXPECT_TRUE(view.ParentList().isEmpty());
    EXPECT_EQ(view.DataCount(), 1);
    EXPECT_EQ(view.FSearch, "*p*");
    view.AddData("a", Line("SRV2", "p", 2, "1", "u"), false);
    // Only the new row is placed, and its leaf meets just its own group, hence !111.
    EXPECT_EQ(Keys(view), QStringList({"SRV2", "SRV2!111"}));
    view.ApplyDesign();
    // The rebuild brings back the stored first row, so the leaf of SRV2 now meets 3 entries.
    EXPECT_EQ(Keys(view), QStringList({"SRV1", "SRV1!111", "SRV2", "SRV2!131"}));
}

TEST_F(ReportTree, DesignAddIndexInsertsBeforeEntryDesign)
{
    TDesignItem* first = view.DesignAddIndex("COMPUTER");
    TDesignItem* second = view.DesignAddIndex("USER_NAME");
    ASSERT_EQ(view.DesignList().size(), 3);
    EXPECT_EQ(view.DesignList().at(0), first);
    EXPECT_EQ(view.DesignList().at(1), second);
    // The entry design has to stay last, since its position marks it as the one that makes the
    // leaves.
    EXPECT_EQ(view.DesignList().at(2), view.DesignItem);
    EXPECT_EQ(first->IndexType, itStandard);
    EXPECT_EQ(view.DesignItem->IndexType, itNone);
    first->AddImage("a.png", "cond");
    first->AddAction("n", "d", "c");
    EXPECT_EQ(first->poImagePathList, QStringList({"a.png"}));
    EXPECT_EQ(first->poActionConditionList, QStringList({"c"}));
}

} // namespace

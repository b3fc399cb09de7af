// A server's rows replaced, as a refresh or a command's answer replaces them:
// for rows and groups that are still there, ticks and open or closed groups
// stay; rows that went take their ticks with them.
#include "ReportFixtures.h"

#include <gtest/gtest.h>

#include <array>

using namespace ReportFixtures;

namespace {

constexpr int kName = 2;

struct TProcess {
    const char* sName;
    int iPid;
    const char* sSession;
    const char* sUser;
};

QString Listing(const QString& sServer, std::initializer_list<TProcess> oProcesses)
{
    QString s;
    for (const TProcess& p : oProcesses)
        s += Line(sServer, p.sName, p.iPid, p.sSession, p.sUser);
    return s;
}

// Processes by server: SRV1 runs sshd, bash and vim; SRV2 cron and top.
class ReportRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        LearnSessionHeader(report);
        ProcessesByServer(report);
        report.UpdateData(
            "SRV1",
            Listing("SRV1",
                    {{"sshd", 1, "1", "alice"}, {"bash", 2, "1", "alice"}, {"vim", 3, "2", "bob"}}),
            false);
        report.UpdateData(
            "SRV2", Listing("SRV2", {{"cron", 4, "0", "root"}, {"top", 5, "3", "carol"}}), false);
    }

    TDisplayItem* Entry(const QString& sName) const { return LeafWithValue(report, kName, sName); }
    TDisplayItem* Group(const QString& sKey) const { return EntryByKey(report, sKey); }
    QStringList Selection() const { return SelectedValues(report, kName); }
    QStringList Shown() const
    {
        QStringList names;
        for (int p = 0; p < report.FilterList().size(); ++p) {
            const TDisplayItem* e = report.FilterList().ReverseItem(p);
            names.append(e->HasChildren() ? e->Key() : e->ReportItem()->Value(kName));
        }
        return names;
    }

    TReportModel report;
};

TEST_F(ReportRefresh, TicksStayOnRowsThatStayAndGoWithRowsThatGo)
{
    TDisplayItem* sshd = Entry("sshd");
    report.ToggleSelection(Entry("cron"));
    report.ToggleSelection(sshd);
    report.ToggleSelection(Entry("vim"));
    ASSERT_EQ(Selection(), QStringList({"cron", "sshd", "vim"}));
    // vim ended, top started; sshd and bash run on.
    report.UpdateData(
        "SRV1",
        Listing("SRV1",
                {{"sshd", 1, "1", "alice"}, {"bash", 2, "1", "alice"}, {"top", 6, "1", "alice"}}),
        false);
    EXPECT_EQ(Selection(), QStringList({"cron", "sshd"}));
    EXPECT_EQ(Entry("sshd"), sshd);
    EXPECT_TRUE(sshd->Selected());
    EXPECT_FALSE(Entry("bash")->Selected());
    EXPECT_FALSE(Entry("top")->Selected());
    EXPECT_EQ(Shown(), QStringList({"SRV1", "sshd", "bash", "top", "SRV2", "cron", "top"}));
    // The same once more, in another order: nothing changes but the order.
    report.UpdateData(
        "srv1",
        Listing("SRV1",
                {{"top", 6, "1", "alice"}, {"sshd", 1, "1", "alice"}, {"bash", 2, "1", "alice"}}),
        true);
    EXPECT_EQ(Selection(), QStringList({"cron", "sshd"}));
    EXPECT_EQ(Entry("sshd"), sshd);
}

TEST_F(ReportRefresh, ATickedGroupStaysTickedAndItsNewRowsComeUnticked)
{
    report.ToggleSelection(Group("SRV2"));
    ASSERT_EQ(Selection(), QStringList({"cron", "top"}));
    report.UpdateData("SRV2", Listing("SRV2", {{"cron", 4, "0", "root"}, {"sh", 7, "0", "root"}}),
                      false);
    EXPECT_TRUE(Group("SRV2")->Selected());
    EXPECT_EQ(Selection(), QStringList({"cron"}));
    EXPECT_FALSE(Entry("sh")->Selected());
}

TEST_F(ReportRefresh, AClosedGroupStaysClosedAndANewGroupComesOpen)
{
    TDisplayItem* srv1 = Group("SRV1");
    report.SetCollapsed(srv1, true);
    report.UpdateData("SRV1", Listing("SRV1", {{"sshd", 1, "1", "alice"}, {"make", 8, "2", "bob"}}),
                      false);
    report.UpdateData("SRV3", Listing("SRV3", {{"init", 1, "0", "root"}}), false);
    EXPECT_EQ(Group("SRV1"), srv1);
    EXPECT_TRUE(srv1->Collapsed());
    EXPECT_TRUE(Entry("sshd")->Hidden());
    EXPECT_TRUE(Entry("make")->Hidden());
    EXPECT_FALSE(Group("SRV3")->Collapsed());
    EXPECT_EQ(Shown(), QStringList({"SRV1", "SRV2", "cron", "top", "SRV3", "init"}));
    report.SetCollapsed(srv1, false);
    EXPECT_EQ(Shown(),
              QStringList({"SRV1", "sshd", "make", "SRV2", "cron", "top", "SRV3", "init"}));
}

// Groups that hold the rows of every server: a server's refresh keeps them
// as they were, and a group of its own that it no longer has goes.
TEST_F(ReportRefresh, SharedGroupsKeepTheirStateWhenOneServerChanges)
{
    SetView(report, "USER_NAME", QString(), {"PROCESS_NAME"});
    report.UpdateData("SRV2", Listing("SRV2", {{"cron", 4, "0", "root"}, {"sh", 5, "0", "alice"}}),
                      false);
    TDisplayItem* alice = Group("alice");
    report.SetCollapsed(alice, true);
    report.ToggleSelection(Group("root"));
    report.UpdateData(
        "SRV1", Listing("SRV1", {{"sshd", 1, "1", "alice"}, {"make", 8, "4", "dave"}}), false);
    EXPECT_EQ(Group("alice"), alice);
    EXPECT_TRUE(alice->Collapsed());
    EXPECT_TRUE(Group("root")->Selected());
    EXPECT_EQ(Group("bob"), nullptr);
    EXPECT_FALSE(Group("dave")->Collapsed());
    EXPECT_EQ(Shown(), QStringList({"alice", "dave", "make", "root", "cron"}));
}

// What makes the same row: a row's values in the designs' index columns,
// and, for a leaf entry without one, all its values; the target is compared
// as the rows of a target are found.
struct TSameRowCase {
    const char* sName;
    bool bSessionView;
    QString sTarget; // the target of the refresh
    TProcess oAfter; // what stands for the ticked row afterwards
    bool bTickStays;
};

class ReportSameRow : public ReportRefresh, public ::testing::WithParamInterface<TSameRowCase> {};

TEST_P(ReportSameRow, TickFollowsTheSameRowOnly)
{
    const TSameRowCase& c = GetParam();
    if (c.bSessionView)
        SessionsByServer(report);
    // The ticked row: sshd, process 1 of session 1 of alice on SRV1.
    report.ToggleSelection(c.bSessionView ? EntryByKey(report, "SRV1!11") : Entry("sshd"));
    ASSERT_EQ(report.GetSelectedCount(), 1);
    report.UpdateData(c.sTarget, Listing("SRV1", {c.oAfter, {"vim", 3, "2", "bob"}}), false);
    EXPECT_EQ(report.GetSelectedCount(), c.bTickStays ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportSameRow,
    ::testing::Values(
        TSameRowCase{"process-unchanged", false, "SRV1", {"sshd", 1, "1", "alice"}, true},
        TSameRowCase{
            "process-target-in-other-case", false, "srv1", {"sshd", 1, "1", "alice"}, true},
        TSameRowCase{
            "process-id-reused-by-another-program", false, "SRV1", {"ssh", 1, "1", "alice"}, false},
        TSameRowCase{
            "process-id-reused-by-another-user", false, "SRV1", {"sshd", 1, "1", "bob"}, false},
        TSameRowCase{
            "process-same-program-new-id", false, "SRV1", {"sshd", 9, "1", "alice"}, false},
        TSameRowCase{"session-unchanged", true, "SRV1", {"sshd", 1, "1", "alice"}, true},
        TSameRowCase{"session-with-other-processes", true, "SRV1", {"top", 9, "1", "alice"}, true},
        TSameRowCase{"session-number-gone", true, "SRV1", {"sshd", 1, "5", "alice"}, false}),
    ReportFixtures::CaseName());

TEST_F(ReportRefresh, HeldEntriesFollowTheirRowsOrBecomeNull)
{
    std::array<TDisplayItem*, 3> held{Entry("sshd"), Entry("vim"), Group("SRV2")};
    const std::array<TDisplayItem*, 3> before = held;
    report.UpdateData("SRV1", Listing("SRV1", {{"sshd", 1, "1", "alice"}}), false, held);
    EXPECT_EQ(held[0], before[0]);
    EXPECT_EQ(held[1], nullptr);
    EXPECT_EQ(held[2], before[2]);
    report.DeleteData("SRV2", held);
    EXPECT_EQ(held[0], before[0]);
    EXPECT_EQ(held[2], nullptr);
    EXPECT_EQ(Shown(), QStringList({"SRV1", "sshd"}));
}

// A design changed without ApplyDesign: the next refresh builds every entry
// anew, as ApplyDesign would, and holds nothing.
TEST_F(ReportRefresh, AChangedDesignMakesEveryEntryAnew)
{
    report.ToggleSelection(Entry("cron"));
    report.SetCollapsed(Group("SRV2"), true);
    report.DesignList().first()->SetIndex("USER_NAME");
    std::array<TDisplayItem*, 1> held{Entry("cron")};
    report.UpdateData("SRV1", Listing("SRV1", {{"sshd", 1, "1", "alice"}}), false, held);
    EXPECT_EQ(held[0], nullptr);
    EXPECT_EQ(report.GetSelectedCount(), 0);
    EXPECT_EQ(Shown(), QStringList({"alice", "sshd", "carol", "top", "root", "cron"}));
}

// The search stays on: a refresh shows the new rows that pass it, and their
// groups, and only those.
TEST_F(ReportRefresh, TheSearchAppliesToTheNewRows)
{
    report.Search("*o*");
    ASSERT_EQ(Shown(), QStringList({"SRV1", "vim", "SRV2", "cron", "top"}));
    report.UpdateData("SRV1", Listing("SRV1", {{"sshd", 1, "1", "alice"}, {"mount", 9, "1", "x"}}),
                      false);
    report.UpdateData("SRV2", Listing("SRV2", {{"cron", 4, "0", "root"}}), false);
    EXPECT_EQ(Shown(), QStringList({"SRV1", "mount", "SRV2", "cron"}));
    report.UpdateData("SRV2", Listing("SRV2", {{"sh", 4, "0", "eve"}}), false);
    EXPECT_EQ(Shown(), QStringList({"SRV1", "mount"}));
}

} // namespace

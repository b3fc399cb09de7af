// Reading a listing's details: each session from its first row, the load of
// each process over the interval between two listings (or since its start),
// the sums per session, the server's clock, and a listing without details
// read as before.
#include "session/SessionDetails.h"
#include "DetailsListing.h"
#include "report/ReportModelUnit.h"
#include "session/ListingAnswerUnit.h"
#include "session/SessionTexts.h"

#include <gtest/gtest.h>

namespace {
constexpr int64_t kLocalNow = 2000000000; // stands in only where no age tells the time

// Logon at 1,000,000 s; the oldest process is an hour old: the server's
// clock says 1,003,600.
const QString First = DetailsListing({
    {"SRV1", "sshd", "100", "2", "alice", "root", "1000", "4000", "3600000", "ssh", "active",
     "10.0.0.7", "1000000", "", "60"},
    {"SRV1", "bash", "101", "2", "alice", "alice", "500", "2000", "10000"},
    {"SRV1", "Xvnc", "200", "3", "bob", "bob", "5000", "100000", "1000000", "xrdp", "disconnected",
     "", "1002600", "1002000", ""},
    {"SRV1", "vim", "102", "2", "alice", "alice", "0", "1000", "0"},
});

const TSessionDetails& Session(const TListingRead& read, const char* sId)
{
    for (const TSessionDetails& s : read.Sessions)
        if (s.sSession == QLatin1String(sId))
            return s;
    throw std::out_of_range(sId);
}
} // namespace

TEST(SessionDetails, EachSessionIsReadFromItsFirstRowAndSummedOverItsProcesses)
{
    const TListingRead read = ReadListing(First, {}, kLocalNow);
    ASSERT_TRUE(read.bDetails);
    ASSERT_EQ(read.Sessions.size(), 2u);
    const TSessionDetails& alice = Session(read, "2");
    EXPECT_EQ(alice.sUser, QStringLiteral("alice"));
    EXPECT_EQ(alice.sKind, QStringLiteral("ssh"));
    EXPECT_EQ(alice.sState, QStringLiteral("active"));
    EXPECT_EQ(alice.sClient, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(alice.iLogonTime, 1000000);
    EXPECT_EQ(alice.iIdle, 60);
    EXPECT_EQ(alice.iDisconnectedSince, -1);
    EXPECT_EQ(alice.DisconnectedFor(), -1);
    EXPECT_EQ(alice.iProcesses, 3);
    EXPECT_EQ(alice.iMemoryKiB, 7000u);
    // Without a listing before it, the average since each process started:
    // 1000/3600000 (0.03%, rounded to 3 hundredths), 500/10000 (5%), and a
    // process of age 0 costs nothing.
    EXPECT_EQ(alice.iLoad, 3 + 500);

    const TSessionDetails& bob = Session(read, "3");
    EXPECT_EQ(bob.sState, QStringLiteral("disconnected"));
    EXPECT_EQ(bob.sClient, QString());
    EXPECT_EQ(bob.iIdle, -1) << "empty is unknown, not 0";
    EXPECT_EQ(bob.iServerNow, 1003600);
    EXPECT_EQ(bob.DisconnectedFor(), 1600);
}

TEST(SessionDetails, LoadIsMeasuredOverTheIntervalBetweenTwoListings)
{
    const TListingRead first = ReadListing(First, {}, kLocalNow);
    const QString second = DetailsListing({
        // 2 s later: 100 used 500 ms more (25%); 101 is a new process under
        // an old number (its age shrank): its own average, 10%.
        {"SRV1", "sshd", "100", "2", "alice", "root", "1500", "4000", "3602000", "ssh", "active",
         "10.0.0.7", "1000000", "", "62"},
        {"SRV1", "bash", "101", "2", "alice", "alice", "100", "2000", "1000"},
        // CPU time that went back is a broken sample: no load, not a negative one.
        {"SRV1", "Xvnc", "200", "3", "bob", "bob", "1000", "100000", "1002000", "xrdp",
         "disconnected", "", "1002600", "1002000", ""},
        // No age yet, now as before: nothing to divide by, no load.
        {"SRV1", "vim", "102", "2", "alice", "alice", "0", "1000", "0"},
        // Not in the first listing: since its start.
        {"SRV1", "top", "300", "2", "alice", "alice", "200", "800", "1000"},
    });
    const TListingRead read = ReadListing(second, first.Samples, kLocalNow);
    struct TCase {
        uint32_t iPid;
        int64_t iLoad;
    } cases[] = {{100, 2500}, {101, 1000}, {200, 0}, {102, 0}, {300, 2000}};
    ASSERT_EQ(read.Samples.size(), std::size(cases));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.iPid);
        auto it = std::find_if(read.Samples.begin(), read.Samples.end(),
                               [&](const TProcessSample& p) { return p.iPid == c.iPid; });
        ASSERT_NE(it, read.Samples.end());
        EXPECT_EQ(it->iLoad, c.iLoad);
    }
    EXPECT_TRUE(std::is_sorted(
        read.Samples.begin(), read.Samples.end(),
        [](const TProcessSample& a, const TProcessSample& b) { return a.iPid < b.iPid; }));
    EXPECT_EQ(Session(read, "2").iLoad, 2500 + 1000 + 0 + 2000);
    EXPECT_EQ(Session(read, "2").iServerNow, 1003602);
}

TEST(SessionDetails, EveryRowCarriesItsSessionsWordsInTheReportsColumns)
{
    const TListingRead read = ReadListing(First, {}, kLocalNow);
    ASSERT_EQ(read.Rows.size(), 4u);
    EXPECT_EQ(read.Rows[1].Values, (QStringList{"SRV1", "bash", "101", "2", "alice", "active",
                                                "ssh active 10.0.0.7", ""}));
    EXPECT_EQ(read.Rows[2].Values, (QStringList{"SRV1", "Xvnc", "200", "3", "bob", "disconnected",
                                                "xrdp disconnected", ""}));
    EXPECT_EQ(ReportRows(read)[1], read.Rows[1].Values);

    // The report reads them back as they are, and only the wanted sessions'.
    TReportModel report;
    const std::vector<bool> wanted{false, true};
    report.AddData(QStringLiteral("SRV1"), ReportListingText(read, &wanted), true);
    EXPECT_EQ(report.HeaderList().mid(1),
              HeaderColumns(QString::fromUtf8(SessionText::ReportHeader)));
    ASSERT_EQ(report.DataCount(), 1);
    EXPECT_EQ(report.DataItem(0)->sRows.mid(1), read.Rows[2].Values);
}

TEST(SessionDetails, AnOwnerIsKeptOnlyWhereItIsNotTheSessionsUserOneTextPerName)
{
    const QString listing = DetailsListing({
        {"SRV1", "sshd", "100", "2", "alice", "root", "0", "1", "1", "ssh"},
        {"SRV1", "bash", "101", "2", "alice", "alice", "0", "1", "1"},
        {"SRV1", "sudo", "102", "2", "alice", "root", "0", "1", "1"},
        // Blanks around a name are no part of it, as for the user's.
        {"SRV1", "pad", "103", "2", "alice", " alice ", "0", "1", "1"},
        // Unknown (a process that went while it was read): nothing shown.
        {"SRV1", "gone", "104", "2", "alice", "", "0", "1", "1"},
        {"SRV1", "cron", "1", "0", "System", "root", "0", "1", "1"},
        {"SRV1", "odd", "105", "2", "alice", "\"a,b\"", "0", "1", "1"},
    });
    const TListingRead read = ReadListing(listing, {}, kLocalNow);
    const qsizetype iOwner = HeaderColumns(QString::fromUtf8(SessionText::ReportHeader))
                                 .indexOf(QLatin1String(VANTOR_COLUMN_OWNER));
    ASSERT_GE(iOwner, 0);
    QStringList owners;
    for (const TListingRow& row : read.Rows)
        owners.append(row.Values.value(iOwner));
    EXPECT_EQ(owners, (QStringList{"root", "", "root", "", "", "root", "a,b"}));
    // A row that shows no owner keeps no text, and rows that name one owner
    // share its text.
    EXPECT_TRUE(read.Rows[1].Values[iOwner].isNull());
    EXPECT_TRUE(read.Rows[3].Values[iOwner].isNull());
    EXPECT_EQ(read.Rows[0].Values[iOwner].constData(), read.Rows[2].Values[iOwner].constData());
    EXPECT_EQ(read.Rows[0].Values[iOwner].constData(), read.Rows[5].Values[iOwner].constData());
}

TEST(SessionDetails, AListingWithoutDetailsReadsAsBefore)
{
    const QString old = QStringLiteral(VANTOR_LISTING_HEADER "SRV1,bash,101,2,alice\r\n"
                                                             "SRV1,\"a,b\",103,3,bob\r\n"
                                                             "SRV1,short,5\r\n"
                                                             "SRV1,cut,1");
    const TListingRead read = ReadListing(old, {}, kLocalNow);
    EXPECT_FALSE(read.bDetails);
    ASSERT_EQ(read.Sessions.size(), 2u);
    EXPECT_FALSE(read.Sessions[0].HasDetails());
    EXPECT_EQ(read.Sessions[0].iLoad, 0);
    EXPECT_EQ(read.Sessions[0].iServerNow, kLocalNow);
    ASSERT_EQ(read.Rows.size(), 3u) << "the cut-off line goes";
    EXPECT_EQ(read.Rows[2].iSession, -1) << "too few fields: no row of the header";
    EXPECT_EQ(read.Rows[2].Values, (QStringList{"SRV1", "short", "5", "", "", "", "", ""}));
    TReportModel report;
    report.AddData(QStringLiteral("SRV1"), ReportListingText(read), true);
    ASSERT_EQ(report.DataCount(), 3);
    EXPECT_EQ(report.DataItem(1)->sRows.mid(1),
              (QStringList{"SRV1", "a,b", "103", "3", "bob", "", "", ""}));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(report.DataItem(r)->sRows.mid(1), read.Rows[size_t(r)].Values) << r;
}

TEST(SessionDetails, BrokenNumbersAreUnknownAndBoundedNeverWrapped)
{
    const QString hostile = DetailsListing({
        {"S", "a", "1", "2", "u", "u", "-5", "99999999999999999999", "x", "ssh", "active", "",
         "12ab", "", "1e3"},
        {"S", "b", "99999999999", "2", "u", "u", "1", "1", "1"},
        {"S", "c", "3", "2", "u", "u", "999999999999999999", "1", "1"},
    });
    const TListingRead read = ReadListing(hostile, {}, kLocalNow);
    ASSERT_EQ(read.Sessions.size(), 1u);
    const TSessionDetails& s = read.Sessions[0];
    EXPECT_EQ(s.iLogonTime, -1);
    EXPECT_EQ(s.iIdle, -1);
    EXPECT_EQ(s.iProcesses, 3);
    // A pid beyond 32 bits is no process to measure; a load beyond any real
    // machine is capped, so the sums cannot wrap.
    EXPECT_EQ(read.Samples.size(), 2u);
    EXPECT_GT(s.iLoad, 0);
    EXPECT_LE(s.iLoad, int64_t(1e10));
}

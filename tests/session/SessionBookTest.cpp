// The session book: each computer's sessions replaced by its next listing,
// the sums per user over every computer shown, what survives a refresh, and
// the fields a report asks it for by name.
#include "session/SessionBook.h"
#include "DetailsListing.h"
#include "report/ReportModelUnit.h"
#include "session/SessionTexts.h"

#include <gtest/gtest.h>

namespace {
// The time taken as now, 2027-01-15 08:00:00 UTC. Being fixed, it keeps the durations in the
// expected texts the same on every run.
constexpr int64_t kNow = 1800000000;

// Alice's session 2 with two processes, and the system's session 0. Only the CPU time and age of
// sshd, both in milliseconds, can be set: 1000000 of 10000000 is a load of 10%. The second row
// leaves the session's details empty, as a plug-in does.
QString Srv1(const char* sCpu, const char* sAge)
{
    return DetailsListing({
        {"SRV1", "sshd", "100", "2", "alice", "root", sCpu, "2048", sAge, "ssh", "disconnected",
         "10.0.0.7", "1799990000", "1799998400", "60"},
        {"SRV1", "bash", "101", "2", "alice", "alice", "0", "1024", "1000"},
        {"SRV1", "init", "1", "0", "System", "root", "0", "512", "10000000", "other"},
    });
}

// Row 0 is alice's second session, 1000 ms of CPU in 10000 ms and so 10% again; row 1 is bob's,
// with neither logon nor idle time.
const QString Srv2 = DetailsListing({
    {"SRV2", "Xvnc", "300", "9", "alice", "alice", "1000", "4096", "10000", "xrdp", "active", "",
     "1799999990", "", "5"},
    {"SRV2", "bash", "301", "4", "bob", "bob", "0", "1", "10000", "ssh", "active"},
});

// Keeps a book and a report side by side and feeds both with the same listing, as their row
// numbers and sessions have to match. Each test gets a new pair.
class SessionBookTest : public ::testing::Test {
protected:
    // The report as the screens set it up, reading its fields from the book.
    void Show(const QString& sComputer, const QString& sListing)
    {
        // The book reads the listing first, and the report gets its text from what the book read.
        // UpdateData replaces the rows the computer had.
        oReport.UpdateData(sComputer, ReportListingText(oBook.Take(sComputer, sListing, kNow)),
                           true);
    }
    // Asks the book for a field of one report row. The row's own values tell which session and
    // process it is about.
    QString Field(const char* sName, int iRow)
    {
        // Uses the fixed time, not the clock of the machine, or "disconnected 26m" would change
        // with the day of the test.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(kNow);
        return oBook.Field(QString::fromUtf8(sName), oReport.DataTarget(iRow),
                           oReport.DataItem(iRow), oReport, now);
    }
    void SetUp() override
    {
        // The header goes in before any listing, under an empty computer name, so that the rows of
        // the listings are read by its columns.
        oReport.AddData(QString(), QString::fromUtf8(SessionText::ReportHeader), true);
    }
    TSessionBook oBook;
    TReportModel oReport;
};
} // namespace

// One user with a session on each of two computers, so the sums have to reach across listings but
// count no session twice.
TEST_F(SessionBookTest, UserSumsCoverEveryComputerShownOnce)
{
    Show("SRV1", Srv1("1000000", "10000000"));
    Show("SRV2", Srv2);
    TUserTotal alice = oBook.UserTotal("alice");
    EXPECT_EQ(alice.iSessions, 2);
    EXPECT_EQ(alice.iMemoryKiB, 2048u + 1024u + 4096u);
    // The load is in hundredths of a percent: 1000 is 10%.
    EXPECT_EQ(alice.iLoad, 1000 + 1000); // 10% on each computer, since their start

    // SRV1 again, 10 s later: its sessions replace its own, not add to them.
    Show("srv1", Srv1("1000000", "10010000"));
    // The name was given in small letters this time and must still mean the same computer. With an
    // earlier listing to compare, the load covers only the time between: 0 ms of CPU in 10000 ms.
    alice = oBook.UserTotal("alice");
    EXPECT_EQ(alice.iSessions, 2);
    EXPECT_EQ(alice.iLoad, 0 + 1000) << "no CPU used on SRV1 in between";

    // Takes out the computer's sessions with everything they added to the sums; bob had no other
    // session and drops to 0.
    oBook.Forget("SRV2");
    EXPECT_EQ(oBook.UserTotal("alice").iSessions, 1);
    EXPECT_EQ(oBook.UserTotal("bob").iSessions, 0);
    EXPECT_EQ(oBook.Find("SRV2", "9"), nullptr);
}

// A refresh and a clear differ in what they keep. After ForgetSessions the sessions are gone, but
// the last CPU times and ages remain to measure from; Clear drops these too.
TEST_F(SessionBookTest, ARefreshForgetsTheSessionsButMeasuresFromTheLastListing)
{
    Show("SRV1", Srv1("1000000", "10000000"));
    oBook.ForgetSessions();
    EXPECT_EQ(oBook.UserTotal("alice").iSessions, 0);
    EXPECT_EQ(oBook.Find("SRV1", "2"), nullptr);
    // From 1000000 to 1005000 ms of CPU while the age grew by 10000 ms: 5000 of 10000 is 50%, or
    // 5000 in hundredths.
    const TListingRead read = oBook.Take("SRV1", Srv1("1005000", "10010000"), kNow);
    EXPECT_EQ(read.Sessions[0].iLoad, 5000) << "5 s of CPU in 10 s";
    oBook.Clear();
    // With nothing to compare, the whole life of the process counts: 1005000 of 10010000 ms is
    // 10.04%, rounded to 1004.
    EXPECT_EQ(oBook.Take("SRV1", Srv1("1005000", "10010000"), kNow).Sessions[0].iLoad, 1004)
        << "after a clear, since the start";
}

// Rows 0 to 2 are SRV1's sshd, bash and init, rows 3 and 4 SRV2's Xvnc and bob's bash. Row 1 has
// no details of its own in the listing, so its values show that the book finds them through the
// session.
TEST_F(SessionBookTest, TheReportAsksForWhatItsRowsLeaveOut)
{
    Show("SRV1", Srv1("1000000", "10000000"));
    Show("SRV2", Srv2);
    // Row 0: SRV1's sshd of session 2; the server's clock is 1,800,000,000.
    EXPECT_EQ(Field("KIND", 0), QStringLiteral("ssh"));
    EXPECT_EQ(Field("CLIENT", 1), QStringLiteral("10.0.0.7")) << "every row of the session";
    // 1800000000 less 1799998400 is 1600 s, or 26 minutes and 40 seconds; only whole minutes are
    // shown.
    EXPECT_EQ(Field("STATE_TEXT", 0), QStringLiteral("disconnected 26m"));
    EXPECT_EQ(Field("LOGON_TIME", 0), QStringLiteral("2027-01-15T05:13:20Z"));
    EXPECT_EQ(Field("IDLE", 0), QStringLiteral("60"));
    EXPECT_EQ(Field("CPU", 0), QStringLiteral("10.0"));
    // The session's memory is the sum of its processes, 2048 and 1024 KiB, while PROCESS_MEMORY
    // below is that of the row alone.
    EXPECT_EQ(Field("MEMORY", 0), QStringLiteral("3072"));
    EXPECT_EQ(Field("PROCESS_CPU", 0), QStringLiteral("10.0"));
    EXPECT_EQ(Field("PROCESS_MEMORY", 0), QStringLiteral("2048"));
    // Only the start and the end of the line are compared; the form of the logon time between them
    // is left open.
    const QString sLine = Field("SESSION_DETAILS", 0);
    EXPECT_TRUE(sLine.startsWith(QStringLiteral("logon "))) << sLine.toStdString();
    EXPECT_TRUE(sLine.endsWith(QStringLiteral(", idle 1m, CPU 10.0%, 3 MiB")))
        << sLine.toStdString();
    // Both of alice's sessions, 10% each, and 3072 + 4096 = 7168 KiB, which is 7 MiB.
    EXPECT_EQ(Field("USER_TOTAL", 1), QStringLiteral("2 sessions, CPU 20.0%, 7 MiB"));
    // An empty state still needs a name to be grouped under.
    EXPECT_EQ(Field("STATE_GROUP", 2), QStringLiteral("no state")) << "the system session";
    EXPECT_EQ(Field("STATE_GROUP", 0), QStringLiteral("disconnected"));
    // Bob's session has no idle time or logon known: only what is.
    EXPECT_EQ(Field("SESSION_DETAILS", 4), QStringLiteral("CPU 0.0%, 1 KiB"));
    EXPECT_EQ(Field("IDLE", 4), QString());
    // An unknown field gives an empty text, so a report that names one shows nothing there.
    EXPECT_EQ(Field("NOT_A_FIELD", 0), QString());
}

// A listing with only the five basic columns. The details must stay empty and not turn into zeros,
// as 0% or 0 KiB would claim a measurement nobody made.
TEST_F(SessionBookTest, ARowOfAnOldPluginHasNoDetailsToShow)
{
    Show("SRV3", QStringLiteral(VANTOR_LISTING_HEADER "SRV3,bash,7,2,carol\r\n"));
    for (const char* sField : {"KIND", "CLIENT", "STATE_TEXT", "SESSION_DETAILS", "USER_TOTAL",
                               "CPU", "MEMORY", "PROCESS_CPU", "LOGON_TIME"})
        EXPECT_EQ(Field(sField, 0), QString()) << sField;
    // The part between two dollar signs goes away as a whole when its field is empty, so the ", "
    // before KIND leaves no trace after "carol".
    EXPECT_EQ(oReport.ExpandTemplate(QStringLiteral("$!USER_NAME!$$, !KIND!$"),
                                     oReport.DataTarget(0), oReport.DataItem(0)),
              QStringLiteral("carol"));
}

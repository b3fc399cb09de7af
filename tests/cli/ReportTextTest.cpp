// The listing as a script reads it: the shown entries of a view as indented
// text and as CSV, built from the same model and view table as the window.
#include "../CaseName.h"
#include "ReportTextUnit.h"
#include "report/ReportModelUnit.h"
#include "session/ListingAnswerUnit.h"
#include "session/SessionDetails.h"
#include "session/SessionTexts.h"
#include "session/SessionViewTable.h"
#include "vantor/ActionPlugin.h"

#include <gtest/gtest.h>

namespace {
// The third name holds a comma and quotes, escaped with backslashes in the listing. The tests
// expect a,b "c" in the text and "a,b ""c""" in the CSV.
const char* const Srv1 = VANTOR_LISTING_HEADER "SRV1,bash,101,2,alice\r\n"
                                               "SRV1,vim,102,2,alice\r\n"
                                               "SRV1,\"a,b \\\"c\\\"\",103,3,bob\r\n";
const char* const Srv2 = VANTOR_LISTING_HEADER "SRV2,bash,201,5,alice\r\n";

const std::string kCsvHeader = "COMPUTER,PROCESS_NAME,PROCESS_ID,SESSION_ID,USER_NAME,KIND,STATE,"
                               "CLIENT,LOGON_TIME,IDLE,CPU,MEMORY\n";
// Dropping the last character takes the newline off, so OWNER joins the same line as a thirteenth
// column. kCsvHeader has to stand above, as these constants are initialized in the order of their
// definitions.
const std::string kProcessCsvHeader = kCsvHeader.substr(0, kCsvHeader.size() - 1) + ",OWNER\n";

class ReportTextTest : public ::testing::Test {
protected:
    // The header row goes in first, under an empty server name. SRV2 then arrives before SRV1, so
    // the expected texts can tell sorted groups from entries kept in order of arrival.
    void SetUp() override
    {
        oReport.AddData(QString(), QStringLiteral(VANTOR_LISTING_HEADER), true);
        oReport.UpdateData(QStringLiteral("SRV2"), QString::fromUtf8(Srv2), true);
        oReport.UpdateData(QStringLiteral("SRV1"), QString::fromUtf8(Srv1), true);
    }
    // Lays the model out for one view, filters it and writes it, so a test can go through several
    // views on the same data. An empty search becomes two wildcards, which filter nothing out.
    std::string Text(int iView, const QString& sSearch = QString())
    {
        DesignView(oReport, ViewTable()[size_t(iView)], QString());
        oReport.Search(QStringLiteral("*") + sSearch + QStringLiteral("*"));
        return ReportText(oReport).toStdString();
    }
    TReportModel oReport;
};
} // namespace

// The index picks the view: 0 and 1 list sessions by server and by user, 2 to 4 list processes by
// server, user and name. bash and vim share session 2 on SRV1, so the session views show alice
// there once.
TEST_F(ReportTextTest, EachViewIndentsItsEntriesUnderTheirGroups)
{
    EXPECT_EQ(Text(0), "SRV1\n"
                       "  alice - Session ID: 2\n"
                       "  bob - Session ID: 3\n"
                       "SRV2\n"
                       "  alice - Session ID: 5\n");
    EXPECT_EQ(Text(1), "alice\n"
                       "  SRV1 - Session ID: 2\n"
                       "  SRV2 - Session ID: 5\n"
                       "bob\n"
                       "  SRV1 - Session ID: 3\n");
    EXPECT_EQ(Text(2, QStringLiteral("alice")), "SRV1\n"
                                                "  bash - alice (Session ID: 2), PID 101\n"
                                                "  vim - alice (Session ID: 2), PID 102\n"
                                                "SRV2\n"
                                                "  bash - alice (Session ID: 5), PID 201\n");
    EXPECT_EQ(Text(3, QStringLiteral("bob")), "bob\n"
                                              "  a,b \"c\" - SRV1, Session ID:3, PID 103\n");
    // Processes stand in the order their rows arrived, as in the window.
    EXPECT_EQ(Text(4, QStringLiteral("bash")), "bash\n"
                                               "  alice (Session ID:5) - SRV2, bash, PID 201\n"
                                               "  alice (Session ID:2) - SRV1, bash, PID 101\n");
    // A listing without owners is searched by process id all the same.
    EXPECT_EQ(Text(2, QStringLiteral("102")), "SRV1\n"
                                              "  vim - alice (Session ID: 2), PID 102\n");
}

// With no entry left the group headings go too, so a script gets empty output and not a bare
// server name or newline.
TEST_F(ReportTextTest, ASearchThatMatchesNothingWritesNothing)
{
    EXPECT_EQ(Text(0, QStringLiteral("nobody")), "");
}

TEST_F(ReportTextTest, CsvHasTheListingsColumnsAndOneLinePerShownEntry)
{
    DesignView(oReport, ViewTable()[2], QString());
    // ReportCsv writes what the search left, so the SRV2 row is missing. Eight commas follow
    // alice, for seven empty detail columns and the empty OWNER: 5 + 8 = 13 fields.
    oReport.Search(QStringLiteral("*SRV1*"));
    // A listing without details leaves their columns empty; the columns stay.
    EXPECT_EQ(ReportCsv(oReport, CsvColumns(false)).toStdString(),
              kProcessCsvHeader + "SRV1,bash,101,2,alice,,,,,,,,\n"
                                  "SRV1,vim,102,2,alice,,,,,,,,\n"
                                  "SRV1,\"a,b \"\"c\"\"\",103,3,bob,,,,,,,,\n");
    // A session view: one line per session, its first process standing for it.
    DesignView(oReport, ViewTable()[0], QString());
    oReport.Search(QStringLiteral("**"));
    // vim has no line of its own because bash came first in session 2. Seven commas follow the
    // user here, since the session columns end at MEMORY: 5 + 7 = 12 fields.
    EXPECT_EQ(ReportCsv(oReport, CsvColumns(true)).toStdString(),
              kCsvHeader + "SRV1,bash,101,2,alice,,,,,,,\n"
                           "SRV1,\"a,b \"\"c\"\"\",103,3,bob,,,,,,,\n"
                           "SRV2,bash,201,5,alice,,,,,,,\n");
}

TEST_F(ReportTextTest, ControlCharactersFromAServerNeverReachTheTerminal)
{
    const QString sHostile = QStringLiteral(VANTOR_LISTING_HEADER) +
                             QString::fromUtf8("SRV3,x\x1b]0;pwned\x07y,301,7,e\tvil\r\n");
    // The raw listing passes through QuoteListingNames first. Escape, bell and tab come out as one
    // question mark each, while the printable rest of the sequence stays, so the name reads
    // x?]0;pwned?y.
    oReport.UpdateData(QStringLiteral("SRV3"), QuoteListingNames(sHostile), true);
    DesignView(oReport, ViewTable()[2], QString());
    oReport.Search(QStringLiteral("*SRV3*"));
    const std::string text = ReportText(oReport).toStdString();
    EXPECT_EQ(text, "SRV3\n  x?]0;pwned?y - e?vil (Session ID: 7), PID 301\n");
    const std::string csv = ReportCsv(oReport, CsvColumns(false)).toStdString();
    EXPECT_EQ(csv.substr(csv.find('\n') + 1), "SRV3,x?]0;pwned?y,301,7,e?vil,,,,,,,,\n");
    // U+0085 takes two bytes in UTF-8 but is one character of the QString, so one question mark
    // replaces it.
    EXPECT_EQ(PrintableText(QString::fromUtf8("a\u0085b\tc")), QStringLiteral("a?b?c"));
}

namespace {
// A listing with owners, as the screens read it: sshd is the system's (its
// owner root, its user "System"), alice runs a sudo as root, and bob's
// owner is written as a quoted value, which is still his own name.
const char* const OwnersListing =
    VANTOR_DETAILS_HEADER "SRV1,sshd,812,0,System,root,0,100,1000,other,,,,,\r\n"
                          "SRV1,bash,4242,2,alice,alice,0,100,1000,ssh,active,,,,\r\n"
                          "SRV1,sudo,4250,2,alice,root,0,100,1000,,,,,,\r\n"
                          "SRV1,top,5120,3,bob,\"bob\",0,100,1000,ssh,active,,,,\r\n";

// Fills the model from parsed rows, made by ReadListing and ReportRows, where the fixture above
// hands over raw text. sView has to be a name FindView knows, as its result is dereferenced at
// once.
void ShowOwnersListing(TReportModel& Report, const char* sView, const QString& sSearch)
{
    Report.AddData(QString(), QString::fromUtf8(SessionText::ReportHeader), true);
    Report.UpdateRows(QStringLiteral("SRV1"),
                      ReportRows(ReadListing(QString::fromUtf8(OwnersListing), {}, 0)));
    DesignView(Report, *FindView(QString::fromUtf8(sView)), QString());
    Report.Search(QStringLiteral("*") + sSearch + QStringLiteral("*"));
}

struct TOwnerCase {
    const char* sName;
    const char* sView;
    const char* sSearch;
    const char* sText;
};

class ProcessEntryTest : public ::testing::TestWithParam<TOwnerCase> {};
} // namespace

TEST_P(ProcessEntryTest, ShowsItsIdAndAnOwnerOtherThanTheSessionsUser)
{
    TReportModel report;
    ShowOwnersListing(report, GetParam().sView, QString::fromUtf8(GetParam().sSearch));
    EXPECT_EQ(ReportText(report).toStdString(), GetParam().sText);
}

// ROOT finds the owner root, so case does not count in a search. The pattern 42?0 needs one
// character and then a 0 after 42, which 4250 has and 4242 lacks. top shows no owner, since the
// quoted value equals its user bob.
INSTANTIATE_TEST_SUITE_P(
    Table, ProcessEntryTest,
    ::testing::Values(TOwnerCase{"owner-shown-only-where-it-differs", "processes-by-server", "",
                                 "SRV1\n"
                                 "  sshd - System (Session ID: 0), PID 812, owner root\n"
                                 "  bash - alice (Session ID: 2), PID 4242\n"
                                 "  sudo - alice (Session ID: 2), PID 4250, owner root\n"
                                 "  top - bob (Session ID: 3), PID 5120\n"},
                      TOwnerCase{"owner-search-in-user-view", "processes-by-user", "ROOT",
                                 "alice\n"
                                 "  sudo - SRV1, Session ID:2, PID 4250, owner root\n"
                                 "System\n"
                                 "  sshd - SRV1, Session ID:0, PID 812, owner root\n"},
                      TOwnerCase{"pid-search-in-name-view", "processes-by-name", "4242",
                                 "bash\n"
                                 "  alice (Session ID:2) - SRV1, bash, PID 4242\n"},
                      TOwnerCase{"pid-with-wildcard", "processes-by-server", "42?0",
                                 "SRV1\n"
                                 "  sudo - alice (Session ID: 2), PID 4250, owner root\n"},
                      TOwnerCase{"session-views-do-not-search-owners", "sessions-by-server", "root",
                                 ""}),
    CaseName());

// The search finds alice as the session's user, so sudo is listed though root owns it. Its own row
// has no state, yet its line says active like that of bash, which shares session 2. OWNER stays
// empty for bash because owner and user are the same.
TEST(ProcessEntryCsv, OwnerColumnNamesTheOwnerWhereItIsNotTheSessionsUser)
{
    TReportModel report;
    ShowOwnersListing(report, "processes-by-server", QStringLiteral("alice"));
    EXPECT_EQ(ReportCsv(report, CsvColumns(false)).toStdString(),
              kProcessCsvHeader + "SRV1,bash,4242,2,alice,,active,,,,,,\n"
                                  "SRV1,sudo,4250,2,alice,,active,,,,,,root\n");
}

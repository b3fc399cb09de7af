// The listing as a script reads it: the shown entries of a view as indented
// text and as CSV, built from the same model and view table as the window.
#include "ReportTextUnit.h"
#include "report/ReportModelUnit.h"
#include "session/ListingAnswerUnit.h"
#include "session/SessionViewTable.h"
#include "vantor/ActionPlugin.h"

#include <gtest/gtest.h>

namespace {
const char* const Srv1 = VANTOR_LISTING_HEADER "SRV1,bash,101,2,alice\r\n"
                                               "SRV1,vim,102,2,alice\r\n"
                                               "SRV1,\"a,b \\\"c\\\"\",103,3,bob\r\n";
const char* const Srv2 = VANTOR_LISTING_HEADER "SRV2,bash,201,5,alice\r\n";

const std::string kCsvHeader = "COMPUTER,PROCESS_NAME,PROCESS_ID,SESSION_ID,USER_NAME,KIND,STATE,"
                               "CLIENT,LOGON_TIME,IDLE,CPU,MEMORY\n";

class ReportTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oReport.AddData(QString(), QStringLiteral(VANTOR_LISTING_HEADER), true);
        oReport.UpdateData(QStringLiteral("SRV2"), QString::fromUtf8(Srv2), true);
        oReport.UpdateData(QStringLiteral("SRV1"), QString::fromUtf8(Srv1), true);
    }
    std::string Text(int iView, const QString& sSearch = QString())
    {
        DesignView(oReport, ViewTable()[size_t(iView)], QString());
        oReport.Search(QStringLiteral("*") + sSearch + QStringLiteral("*"));
        return ReportText(oReport).toStdString();
    }
    TReportModel oReport;
};
} // namespace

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
                                                "  bash - alice (Session ID: 2)\n"
                                                "  vim - alice (Session ID: 2)\n"
                                                "SRV2\n"
                                                "  bash - alice (Session ID: 5)\n");
    EXPECT_EQ(Text(3, QStringLiteral("bob")), "bob\n"
                                              "  a,b \"c\" - SRV1, Session ID:3\n");
    // Processes stand in the order their rows arrived, as in the window.
    EXPECT_EQ(Text(4, QStringLiteral("bash")), "bash\n"
                                               "  alice (Session ID:5) - SRV2, bash\n"
                                               "  alice (Session ID:2) - SRV1, bash\n");
}

TEST_F(ReportTextTest, ASearchThatMatchesNothingWritesNothing)
{
    EXPECT_EQ(Text(0, QStringLiteral("nobody")), "");
}

TEST_F(ReportTextTest, CsvHasTheListingsColumnsAndOneLinePerShownEntry)
{
    DesignView(oReport, ViewTable()[2], QString());
    oReport.Search(QStringLiteral("*SRV1*"));
    // A listing without details leaves their columns empty; the columns stay.
    EXPECT_EQ(ReportCsv(oReport, CsvColumns(false)).toStdString(),
              kCsvHeader + "SRV1,bash,101,2,alice,,,,,,,\n"
                           "SRV1,vim,102,2,alice,,,,,,,\n"
                           "SRV1,\"a,b \"\"c\"\"\",103,3,bob,,,,,,,\n");
    // A session view: one line per session, its first process standing for it.
    DesignView(oReport, ViewTable()[0], QString());
    oReport.Search(QStringLiteral("**"));
    EXPECT_EQ(ReportCsv(oReport, CsvColumns(true)).toStdString(),
              kCsvHeader + "SRV1,bash,101,2,alice,,,,,,,\n"
                           "SRV1,\"a,b \"\"c\"\"\",103,3,bob,,,,,,,\n"
                           "SRV2,bash,201,5,alice,,,,,,,\n");
}

TEST_F(ReportTextTest, ControlCharactersFromAServerNeverReachTheTerminal)
{
    const QString sHostile = QStringLiteral(VANTOR_LISTING_HEADER) +
                             QString::fromUtf8("SRV3,x\x1b]0;pwned\x07y,301,7,e\tvil\r\n");
    oReport.UpdateData(QStringLiteral("SRV3"), QuoteListingNames(sHostile), true);
    DesignView(oReport, ViewTable()[2], QString());
    oReport.Search(QStringLiteral("*SRV3*"));
    const std::string text = ReportText(oReport).toStdString();
    EXPECT_EQ(text, "SRV3\n  x?]0;pwned?y - e?vil (Session ID: 7)\n");
    const std::string csv = ReportCsv(oReport, CsvColumns(false)).toStdString();
    EXPECT_EQ(csv.substr(csv.find('\n') + 1), "SRV3,x?]0;pwned?y,301,7,e?vil,,,,,,,\n");
    EXPECT_EQ(PrintableText(QString::fromUtf8("a\u0085b\tc")), QStringLiteral("a?b?c"));
}

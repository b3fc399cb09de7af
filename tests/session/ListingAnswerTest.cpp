// Reading the plug-in's answers: the failure marker, the header's column
// names and the rows split by them, and what the report would read otherwise.
#include "browser/ComputerBrowser.h"
#include "report/ReportModelUnit.h"
#include "session/ListingAnswerUnit.h"
#include "vantor/ActionPlugin.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

// The marker counts only where a line begins, with one blank allowed before it. A process may be
// called "ERROR:x", and its row must not turn a good listing into a failure.
TEST(ListingAnswer, FailureMarkerAtTheStartOfTheAnswerOrOfALine)
{
    struct Case {
        const char* name;
        const char* data;
        // The index of the marker itself, past any blank, or -1. After the header it is 58: the 56
        // characters of the column names and the two of the line end.
        int at;
    } cases[] = {
        {"failure text", "ERROR: Could not open connection to server (111)", 0},
        {"after the plug-in's blank", " ERROR: Could not open connection to server (111)", 1},
        {"after the header",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\nERROR: x (5)", 58},
        {"listing",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\nS,a,1,0,System\r\n", -1},
        {"process named with the marker",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\nS,ERROR:x,9,3,bob\r\n", -1},
        {"empty", "", -1},
        {"inside a line's text", "S,a ERROR: b,1,0,System\r\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindFailureMarker(QString::fromUtf8(c.data)), c.at);
    }
}

// Ties the header texts to the macros for their columns. Names and order must agree, since a
// column is looked up by its name and a value is taken by its position.
TEST(ListingAnswer, HeadersNameTheColumnsOfTheInterfaces)
{
    EXPECT_EQ(
        HeaderColumns(QString::fromUtf8(VANTOR_LISTING_HEADER)),
        (QStringList{VANTOR_COLUMN_COMPUTER, VANTOR_COLUMN_PROCESS_NAME, VANTOR_COLUMN_PROCESS_ID,
                     VANTOR_COLUMN_SESSION_ID, VANTOR_COLUMN_USER_NAME}));
    // The computer browser's header goes through the same function, so both interfaces have to
    // write their headers in the same form.
    EXPECT_EQ(HeaderColumns(QString::fromUtf8(COMPUTER_BROWSER_HEADER)),
              (QStringList{COMPUTER_BROWSER_COLUMN_SOURCE, COMPUTER_BROWSER_COLUMN_COMPUTER,
                           COMPUTER_BROWSER_COLUMN_IP}));
}

// Commas in a process name are not quoted by every plug-in, so a row with too many fields gives
// the surplus to PROCESS_NAME. "S,x,1,0,System,77,4,mallory" has eight fields for five columns:
// the first goes to the computer, the last three to the id, session and user, and the four between
// are joined to "x,1,0,System". The process id therefore stays 77 and is not read as 1.
TEST(ListingAnswer, RowsSplitByTheHeadersColumnNames)
{
    struct Case {
        const char* name;
        const char* header;
        const char* row;
        // Also empty when there is a surplus but no PROCESS_NAME column to take it, because any
        // guess could shift the values.
        QStringList values; // empty: the row does not split
    } cases[] = {
        {"plain",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME",
         "S,bash,12,3,alice",
         {"S", "bash", "12", "3", "alice"}},
        {"surplus goes to the process name",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME",
         "S,x,1,0,System,77,4,mallory",
         {"S", "x,1,0,System", "77", "4", "mallory"}},
        {"process name first", "PROCESS_NAME, PROCESS_ID", "a,b,7", {"a,b", "7"}},
        {"process name last", "COMPUTER, PROCESS_NAME", "S,a,b", {"S", "a,b"}},
        {"too few fields",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME",
         "S,bash,12,3",
         {}},
        {"surplus without a process name column", "COMPUTER, USER_NAME", "S,a,b", {}},
        {"fields kept as they are", "COMPUTER, PROCESS_NAME", " S , a ", {" S ", " a "}},
        {"quoted user name holding commas",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME",
         "srv,bash,4242,7,\"a,812,0,b\"",
         {"srv", "bash", "4242", "7", "a,812,0,b"}},
        {"quoted computer, escapes undone",
         "COMPUTER, PROCESS_NAME",
         "\"s,1\",\"a\\\\b\\\"c\"",
         {"s,1", "a\\b\"c"}},
        {"empty quoted value", "COMPUTER, PROCESS_NAME", "S,\"\"", {"S", ""}},
        {"unterminated quote is plain text", "COMPUTER, PROCESS_NAME", "S,\"a", {"S", "\"a"}},
        {"text after the closing quote is plain text",
         "COMPUTER, PROCESS_NAME",
         "S,\"a\"b",
         {"S", "\"a\"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitListingRow(QString::fromUtf8(c.row), HeaderColumns(c.header)), c.values);
    }
}

// What the report reads otherwise than the screen split it: a line that ends
// with a comma goes on in the next line, a CR ends a row anywhere outside
// quotes. Each row must stay the one row the screen split.
TEST(ListingAnswer, ValuesTheReportWouldReadOtherwiseAreQuoted)
{
    // Every case runs through QuoteListingNames and then the report, so the two are tested against
    // each other and not against a fixed quoted text.
    struct Case {
        const char* name;
        const char* rows; // after the header "COMPUTER, PROCESS_NAME, SESSION_ID"
        // One list for each row the report must end up with. The cut-off case has only one: a last
        // line without its line feed is dropped, not shown with half its values.
        std::vector<QStringList> values;
    } cases[] = {
        {"empty last value", "S,a,\r\nS,next,2\r\n", {{"S", "a", ""}, {"S", "next", "2"}}},
        {"blank last value", "S,a, \n\r\nS,next,2\r\n", {{"S", "a", " "}, {"S", "next", "2"}}},
        {"carriage return inside a value",
         "S,a,5\rS\r\nS,next,2\r\n",
         {{"S", "a", "5\rS"}, {"S", "next", "2"}}},
        {"cut-off last line holding a carriage return",
         "S,a,5\r\nS,x,1,0,System\r",
         {{"S", "a", "5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReportModel report;
        report.AddData(QStringLiteral("S"),
                       QuoteListingNames(QStringLiteral("COMPUTER, PROCESS_NAME, SESSION_ID\r\n") +
                                         QString::fromUtf8(c.rows)),
                       true);
        // A wrong count shows a row torn in two by a CR, or two rows joined by a comma at the end
        // of a line.
        EXPECT_EQ(report.DataCount(), int(c.values.size()));
        // The check above does not stop the test, so the smaller count keeps the loop inside both
        // lists. The report's first value in a row is not from the listing and is skipped by
        // mid(1).
        for (int r = 0; r < std::min(report.DataCount(), int(c.values.size())); ++r)
            EXPECT_EQ(report.DataItem(r)->sRows.mid(1), c.values[size_t(r)]) << r;
    }
}

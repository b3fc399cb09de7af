/*
 * Feeds listing text to a fresh TReportModel and checks the header, rows and targets it stores,
 * then how rows are deleted, replaced and cleared by target. A table of small texts pins down the
 * parsing: quotes, blanks, line ends, and too many or too few values. Whether the header is known
 * before the call matters throughout, because rows are cut and padded to the columns known when
 * they arrive. Most checks read the stored rows directly; two also look at the display entries
 * that follow from them.
 */
#include "ReportFixtures.h"

#include <gtest/gtest.h>

using namespace ReportFixtures;

namespace {

// The session header as the report stores it: TARGET is put in front, and the blanks after the
// commas in kSessionHeader are gone from the names.
const QStringList kSessionColumns = {"TARGET",     "COMPUTER",   "PROCESS_NAME",
                                     "PROCESS_ID", "SESSION_ID", "USER_NAME"};

struct TIngestCase {
    const char* sName;
    bool bHeaderKnown; // the session header is learnt before the call
    // Becomes column 0 of each row exactly as given, blanks included, and is also what DataTarget
    // returns.
    QString sTarget;
    QString sText;
    // Says that the first line of the text is a header line. It supplies the column names while
    // the report has none and is passed over once they are known.
    bool bHeader;
    QStringList sExpectedHeader;
    std::vector<QStringList> sExpectedRows;
};

// Rows padded to the session header's six columns.
QStringList R(QStringList values)
{
    // Lists of different length are never equal, so a short expectation has to be filled up as the
    // report fills its rows: T and a become T, a and four empty values.
    while (values.size() < 6)
        values.append(QString());
    return values;
}

const std::vector<TIngestCase>& Cases()
{
    // A row counts only when its CR arrives, so text without one adds nothing. One CR where a
    // field begins is passed over and the next ends the value: the single empty line between a and
    // b leaves no row, while two empty lines before x leave one empty row. Inside quotes only a
    // backslash escapes. In "a""b" the second quote ends the value, and the rest is dropped up to
    // the comma.
    static const std::vector<TIngestCase> cases = {
        {"header-line-on-fresh-header", false, "", kSessionHeader, true, kSessionColumns, {}},
        {"header-line-on-known-header-adds-nothing",
         true,
         "",
         "A,B\r\n",
         true,
         kSessionColumns,
         {}},
        {"header-blank-inside-name-dropped",
         false,
         "",
         "A B,C\r\n",
         true,
         {"TARGET", "AB", "C"},
         {}},
        {"header-empty-name-kept", false, "", ",A\r\n", true, {"TARGET", "", "A"}, {}},
        {"header-then-rows",
         false,
         "T",
         "H1,H2\r\nx,y\r\n",
         true,
         {"TARGET", "H1", "H2"},
         {{"T", "x", "y"}}},
        {"header-known-maps-rows-by-position",
         true,
         "T",
         "X,Y\r\np,q\r\n",
         true,
         kSessionColumns,
         {R({"T", "p", "q"})}},
        {"one-listing-line",
         true,
         "SRV1",
         "SRV1,notepad.exe,1234,2,alice\r\n",
         false,
         kSessionColumns,
         {{"SRV1", "SRV1", "notepad.exe", "1234", "2", "alice"}}},
        {"last-line-without-cr-dropped", true, "T", "a, b ,c", false, kSessionColumns, {}},
        {"plain-values-trimmed",
         true,
         "T",
         "a, b ,c\r\n",
         false,
         kSessionColumns,
         {R({"T", "a", "b", "c"})}},
        {"quoted-keeps-blanks-and-comma",
         true,
         "T",
         "\"  x, y \",z\r\n",
         false,
         kSessionColumns,
         {R({"T", "  x, y ", "z"})}},
        {"backslash-escapes-quote",
         true,
         "T",
         "\"a\\\"b\",c\r\n",
         false,
         kSessionColumns,
         {R({"T", "a\"b", "c"})}},
        {"backslash-escapes-backslash",
         true,
         "T",
         "\"a\\\\b\"\r\n",
         false,
         kSessionColumns,
         {R({"T", "a\\b"})}},
        {"doubled-quote-ends-value",
         true,
         "T",
         "\"a\"\"b\",c\r\n",
         false,
         kSessionColumns,
         {R({"T", "a", "c"})}},
        {"text-after-closing-quote-dropped",
         true,
         "T",
         "\"a\" junk\r\n",
         false,
         kSessionColumns,
         {R({"T", "a"})}},
        {"quoted-cr-kept", true, "T", "\"a\rb\"\r\n", false, kSessionColumns, {R({"T", "a\rb"})}},
        {"blank-before-quote-ignored",
         true,
         "T",
         " \"x\"\r\n",
         false,
         kSessionColumns,
         {R({"T", "x"})}},
        {"cr-at-field-start-continues-line",
         true,
         "T",
         "a,b,\r\nc,d\r\n",
         false,
         kSessionColumns,
         {R({"T", "a", "b", "c", "d"})}},
        {"one-empty-line-adds-nothing",
         true,
         "T",
         "a\r\n\r\nb\r\n",
         false,
         kSessionColumns,
         {R({"T", "a"}), R({"T", "b"})}},
        {"two-empty-lines-add-empty-row",
         true,
         "T",
         "\r\n\r\nx\r\n",
         false,
         kSessionColumns,
         {R({"T", ""}), R({"T", "x"})}},
        {"empty-values-between-commas",
         true,
         "T",
         ",,x\r\n",
         false,
         kSessionColumns,
         {R({"T", "", "", "x"})}},
        {"more-values-than-columns-dropped",
         true,
         "T",
         "1,2,3,4,5,6,7\r\n",
         false,
         kSessionColumns,
         {{"T", "1", "2", "3", "4", "5"}}},
        {"lone-lf-ignored", true, "T", "a\nb\r\n", false, kSessionColumns, {R({"T", "ab"})}},
        {"rows-before-header-hold-target-only", false, "T", "a,b\r\n", false, {"TARGET"}, {{"T"}}},
        {"target-kept-as-given",
         true,
         " srv1",
         "x\r\n",
         false,
         kSessionColumns,
         {R({" srv1", "x"})}},
    };
    return cases;
}

class ReportIngestTest : public ::testing::TestWithParam<TIngestCase> {};

TEST_P(ReportIngestTest, StoresRowsAndHeader)
{
    const TIngestCase& c = GetParam();
    TReportModel report;
    if (c.bHeaderKnown)
        LearnSessionHeader(report);
    report.AddData(c.sTarget, c.sText, c.bHeader);
    EXPECT_EQ(report.HeaderList(), c.sExpectedHeader);
    // Fatal, because the loop below indexes the stored rows by the expected count.
    ASSERT_EQ(Rows(report).size(), c.sExpectedRows.size());
    for (size_t i = 0; i < c.sExpectedRows.size(); ++i) {
        EXPECT_EQ(Rows(report)[i], c.sExpectedRows[i]) << "row " << i;
        EXPECT_EQ(report.DataTarget(int(i)), c.sTarget);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReportIngestTest, ::testing::ValuesIn(Cases()),
                         ReportFixtures::CaseName());

TEST(ReportIngest, FreshnessIsDecidedOncePerCall)
{
    // The second header line of the same text reads as data columns.
    TReportModel report;
    report.AddData("T", "A,B\r\nC,D\r\n", true);
    // The columns are known by now, so E,F is passed over without renaming A and B, and only g,h
    // is stored.
    report.AddData("T", "E,F\r\ng,h\r\n", true);
    EXPECT_EQ(report.HeaderList(), QStringList({"TARGET", "A", "B"}));
    ASSERT_EQ(report.DataCount(), 2);
    EXPECT_EQ(report.DataItem(0)->sRows, QStringList({"T", "C", "D"}));
    EXPECT_EQ(report.DataItem(1)->sRows, QStringList({"T", "g", "h"}));
}

TEST(ReportIngest, ShortRowReadsEmptyBeyondItsLength)
{
    TReportModel report;
    report.AddData("T", "x\r\n", false); // stored while the header has one column
    LearnSessionHeader(report);
    // Learning a header does not lengthen rows already stored. Value answers for the missing
    // columns with an empty string, and for a negative index too.
    ASSERT_EQ(report.DataItem(0)->sRows.size(), 1);
    EXPECT_TRUE(report.DataItem(0)->Value(4).isEmpty());
    EXPECT_TRUE(report.DataItem(0)->Value(-1).isEmpty());
}

struct TDeleteCase {
    const char* sName;
    QString sTarget;
    QStringList sRemainingTargets;
};

class ReportDeleteTest : public ::testing::TestWithParam<TDeleteCase> {};

// The given target is trimmed and folded to upper case, a stored one is only folded. The given "
// srv1" therefore becomes SRV1 and removes srv1, SRV1 and Srv1, while the row stored as " srv1"
// keeps its blank and matches none of the given targets.
TEST_P(ReportDeleteTest, MatchesTargetsByTrimmedUpperCaseKey)
{
    const TDeleteCase& c = GetParam();
    TReportModel report;
    LearnSessionHeader(report);
    for (const QString t : {"srv1", "SRV2", "SRV1", " srv1", "Srv1"})
        report.AddData(t, Line(t, "p.exe", 1, "1", "u"), false);
    // An update with no text removes the target's rows and adds none, so it works as a deletion.
    report.UpdateData(c.sTarget, QString(), false);
    QStringList remaining;
    for (int i = 0; i < report.DataCount(); ++i)
        remaining.append(report.DataTarget(i));
    EXPECT_EQ(remaining, c.sRemainingTargets);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportDeleteTest,
    ::testing::Values(TDeleteCase{"lower-case-target", "srv1", {"SRV2", " srv1"}},
                      TDeleteCase{"upper-case-target", "SRV1", {"SRV2", " srv1"}},
                      TDeleteCase{"given-target-trimmed", "\t SRV1 ", {"SRV2", " srv1"}},
                      TDeleteCase{"stored-blank-kept", " srv1", {"SRV2", " srv1"}},
                      TDeleteCase{
                          "unknown-target", "SRV3", {"srv1", "SRV2", "SRV1", " srv1", "Srv1"}}),
    ReportFixtures::CaseName());

TEST(ReportDelete, OnlyAsciiLettersFoldInTargets)
{
    TReportModel report;
    LearnSessionHeader(report);
    report.AddData("\u00E9cole", "x\r\n", false);
    // Folding turns cole into COLE and leaves the accented letter alone. The capital accented form
    // therefore names another target, and the small one followed by COLE finds the row.
    report.DeleteData("\u00C9COLE");
    EXPECT_EQ(report.DataCount(), 1);
    report.DeleteData("\u00E9COLE");
    EXPECT_EQ(report.DataCount(), 0);
}

TEST(ReportUpdate, ReplacesRowsAndKeepsOthersInOrder)
{
    TReportModel report;
    LearnSessionHeader(report);
    ProcessesByServer(report);
    report.UpdateData("A", Line("A", "a1", 1, "1", "u") + Line("A", "a2", 2, "1", "u"), false);
    report.UpdateData("B", Line("B", "b1", 3, "1", "u"), false);
    // The lower-case target still replaces A's two rows. The new row goes to the end of the data,
    // behind b1, but the entries are ordered by key, so A stays in front of B. Without an entry
    // index the leaf key ends after the level number, as in "A!1".
    report.UpdateData("a", Line("A", "a3", 4, "1", "u"), false);
    ASSERT_EQ(report.DataCount(), 2);
    EXPECT_EQ(report.DataItem(0)->Value(2), "b1");
    EXPECT_EQ(report.DataItem(1)->Value(2), "a3");
    // Both old leaves had the key "A!1" as well, so a leaf left over from the first update would
    // show here as a repeated key.
    EXPECT_EQ(Keys(report), QStringList({"A", "A!1", "B", "B!1"}));
}

TEST(ReportClear, ClearDataKeepsDesignsAndSearchColumns)
{
    TReportModel report;
    LearnSessionHeader(report);
    SessionsByServer(report);
    report.AddData("SRV1", Line("SRV1", "p", 1, "1", "u"), false);
    report.Search("*x*");
    report.ClearData();
    EXPECT_EQ(report.HeaderList(), QStringList({"TARGET"}));
    EXPECT_EQ(report.DataCount(), 0);
    EXPECT_TRUE(report.DisplayList().IsEmpty());
    EXPECT_TRUE(report.FilterList().isEmpty());
    // The COMPUTER group level and the entry design; the three search columns are those
    // SessionsByServer adds.
    EXPECT_EQ(report.DesignList().size(), 2);
    EXPECT_EQ(report.DesignSearchList().size(), 3);
    EXPECT_EQ(report.SearchPattern(), "*x*");
}

} // namespace

// A plug-in's answer as the session screen reads it: the failure marker, the
// listing before a failure, the rows split by the header's columns, and the
// names quoted for the report. Every row that splits must reach the report as
// one row with the values the screen split, nothing forged before or after;
// so too through the session book's reading of a listing with details, which
// adds the session's state and words to every row of the session, whose
// rows the report takes as they are, and whose sums never go below zero.

#include "HostTextUnit.h"
#include "Require.h"
#include "report/ReportModelUnit.h"
#include "report/ReportText.h"
#include "session/ListingAnswerUnit.h"
#include "session/SessionDetails.h"
#include "session/SessionTexts.h"
#include "vantor/ActionPlugin.h"

#include <cstddef>
#include <cstdint>

namespace {

const QString sLineEnd = QStringLiteral(VANTOR_LINE_END);

bool IsNameColumn(const QString& sColumn)
{
    return sColumn == QLatin1String(VANTOR_COLUMN_PROCESS_NAME) ||
           sColumn == QLatin1String(VANTOR_COLUMN_USER_NAME) ||
           sColumn == QLatin1String(VANTOR_COLUMN_OWNER);
}

// Whether the report kept what the screen split: names trimmed, other
// values as they are or, plain, trimmed; never a line feed.
bool KeptAsSplit(const QString& sColumn, const QString& sSplit, QString sKept)
{
    auto withoutLineFeeds = [](QString s) { return s.remove(u'\n'); };
    if (IsNameColumn(sColumn))
        return sKept == withoutLineFeeds(TrimBlanks(sSplit));
    return sKept == withoutLineFeeds(sSplit) || sKept == withoutLineFeeds(TrimControls(sSplit));
}

void CheckListing(const QString& sListing)
{
    const QStringList lines = sListing.split(sLineEnd);
    // The report ends its header at the first CR: a header holding one more
    // is not one that both read alike.
    if (lines.first().contains(u'\r'))
        return;
    const QStringList columns = HeaderColumns(lines.first());
    QList<QStringList> expected;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QStringList values = SplitListingRow(lines[i], columns);
        if (values.isEmpty())
            return; // left as it is: the report reads it its own way
        expected.append(values);
    }

    TReportModel report;
    const QString sTarget = QStringLiteral("srv");
    report.AddData(sTarget, QuoteListingNames(sListing), true);
    // Only a header the report reads as the screen does names the same columns.
    if (report.HeaderList().mid(1) != columns)
        return;
    Require(report.DataCount() == expected.size(), "the report holds another number of rows");
    for (int r = 0; r < report.DataCount(); ++r) {
        const TReportItem* row = report.DataItem(r);
        for (qsizetype c = 0; c < columns.size(); ++c)
            Require(KeptAsSplit(columns[c], expected[r][c], row->Value(int(c) + 1)),
                    "a value reached the report changed or shifted");
    }
}

void CheckDetails(const QString& sListing)
{
    if (sListing.split(sLineEnd).first().contains(u'\r'))
        return;
    const TListingRead read = ReadListing(sListing, {}, 0);
    for (const TSessionDetails& session : read.Sessions)
        Require(session.iLoad >= 0 && session.iProcesses > 0, "a session's sums went wrong");
    for (const TListingRow& row : read.Rows) {
        if (row.iSession < 0)
            continue; // no row of its header: only its leading fields are kept
        const TSessionDetails& session = read.Sessions.at(size_t(row.iSession));
        Require(row.Values.mid(5, 2) == QStringList{session.sState, SessionWords(session)},
                "a row does not carry its session's words");
    }
    const QStringList columns = HeaderColumns(QString::fromUtf8(SessionText::ReportHeader));
    TReportModel report;
    report.AddData(QStringLiteral("srv"), ReportListingText(read), true);
    Require(report.HeaderList().mid(1) == columns, "the report's columns are not its own");
    Require(report.DataCount() == int(read.Rows.size()), "the report holds another number of rows");
    // The rows as the report reads them from the text are the rows it is handed.
    for (int r = 0; r < report.DataCount(); ++r)
        Require(report.DataItem(r)->sRows.mid(1) == read.Rows[size_t(r)].Values,
                "a value read with details reached the report changed or shifted");
    // Every row that split has the values the screen split, as it keeps them.
    const QStringList lines = sListing.split(sLineEnd);
    const QStringList header = HeaderColumns(lines.first());
    for (size_t r = 0; r < read.Rows.size(); ++r) {
        const QStringList values = SplitListingRow(lines[qsizetype(r) + 1], header);
        if (read.Rows[r].iSession < 0 || values.isEmpty())
            continue;
        for (const char* sColumn :
             {VANTOR_COLUMN_COMPUTER, VANTOR_COLUMN_PROCESS_NAME, VANTOR_COLUMN_PROCESS_ID,
              VANTOR_COLUMN_SESSION_ID, VANTOR_COLUMN_USER_NAME}) {
            const qsizetype iFrom = header.indexOf(QLatin1String(sColumn));
            const qsizetype iTo = columns.indexOf(QLatin1String(sColumn));
            if (iFrom >= 0)
                Require(KeptAsSplit(columns[iTo], values[iFrom], read.Rows[r].Values[iTo]),
                        "a value read with details changed or shifted");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString sData = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    QString sListing = sData;
    const qsizetype iMarker = FindFailureMarker(sData);
    if (iMarker >= 0) {
        Require(sData.mid(iMarker).startsWith(QLatin1String(VANTOR_FAILURE_MARKER)),
                "the failure marker is not where it was found");
        sListing = ListingBeforeFailure(sData, iMarker);
        if (sListing.isEmpty())
            return 0;
        Require(FindFailureMarker(sListing) < 0, "the listing before a failure holds a failure");
    }
    CheckListing(sListing);
    CheckDetails(sListing);
    return 0;
}

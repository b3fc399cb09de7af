#pragma once
// A listing's details read into sessions: kind, state, client, times, and
// the load and memory of each session's processes. A listing asked for with
// details (DETAILS) names them in its header; an older plug-in's listing
// has none, and reads as before with every detail unknown.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>
#include <vector>

// What one process cost, as two listings compare it.
struct TProcessSample {
    uint32_t iPid = 0;
    uint64_t iCpuMs = 0;
    uint64_t iAgeMs = 0;
    uint64_t iMemoryKiB = 0;
    // Hundredths of a percent of one processor: over the interval since the
    // previous listing, or the average since its start without one.
    int64_t iLoad = 0;
};

struct TSessionDetails {
    QString sSession; // SESSION_ID as the listing wrote it
    QString sUser;    // USER_NAME
    QString sKind;    // empty: the listing carried no details
    QString sState;   // empty: unknown
    QString sClient;
    // Seconds since 1970 by the server's clock; -1: unknown.
    int64_t iLogonTime = -1;
    int64_t iDisconnectedSince = -1;
    int64_t iIdle = -1; // seconds
    // The server's clock at the listing, as its processes' ages tell it
    // (the local clock where they tell nothing).
    int64_t iServerNow = -1;
    int64_t iLoad = 0; // hundredths of a percent, summed over its processes
    uint64_t iMemoryKiB = 0;
    int iProcesses = 0;

    bool HasDetails() const { return !sKind.isEmpty(); }
    // How long it has been disconnected at the listing; -1: not, or unknown.
    int64_t DisconnectedFor() const;
};

// One row of a listing, in the report's columns (SessionText::ReportHeader):
// names trimmed, other values trimmed of blanks and control characters at
// either end, no line feed anywhere, as the report reads its text.
struct TListingRow {
    QStringList Values;
    QString sLine;     // a row that did not split, as it came
    int iSession = -1; // index into TListingRead::Sessions; -1: the row did not split
};

struct TListingRead {
    bool bDetails = false; // the header named the details
    std::vector<TListingRow> Rows;
    std::vector<TSessionDetails> Sessions; // in the order of their first rows
    std::vector<TProcessSample> Samples;   // by ascending pid
};

// Reads a listing (header line first, rows ended by CR LF; what follows the
// last line end is dropped). Previous holds the samples of the computer's
// previous listing by ascending pid: a process with the same pid whose age
// grew gets the load of the interval, any other the average since its
// start. iLocalNow (seconds since 1970) stands in for the server's clock
// where no age tells it. Pure.
TListingRead ReadListing(const QString& sListing, std::span<const TProcessSample> Previous,
                         int64_t iLocalNow);

// The listing's rows for the report (TReportModel::UpdateRows); a row that
// did not split has its leading fields in the listing's five columns. With
// Wanted, only the rows of sessions for which it is true.
std::vector<QStringList> ReportRows(const TListingRead& Listing,
                                    const std::vector<bool>* Wanted = nullptr);

// The same as the report's text: its header (the report's columns), then
// every row, names quoted as QuoteListingNames does. The report reads from
// it what ReportRows hands it.
QString ReportListingText(const TListingRead& Listing, const std::vector<bool>* Wanted = nullptr);

// A session's kind, state and client as one value, for the search.
QString SessionWords(const TSessionDetails& Session);

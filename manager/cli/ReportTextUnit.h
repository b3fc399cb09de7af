#pragma once
// A report as text for a terminal or a script: the entries it shows, in the
// order and with the texts of its designs, as the window draws them.
#include <QString>
#include <span>

class TReportModel;

// One line per shown entry, top first: two blanks per level above it, the
// title, then " - " and the lines of the description joined by ", ".
QString ReportText(const TReportModel& Report);

// One column of CSV: its name in the header line, and the report's column
// or field (see TReportModel::SetFieldSource) its values come from.
struct TCsvColumn {
    const char* sHeader;
    const char* sField;
};

// The columns of a listing's CSV: the listing's five, the session's kind,
// state, client, logon time and idle time, then CPU and memory, of the
// session in a session view (bSessions) and of the process otherwise; a
// process view ends with the process's owner where it is not the session's
// user. New columns come last, so that a script that counts them reads on.
std::span<const TCsvColumn> CsvColumns(bool bSessions);

// The shown leaf entries, top first, as CSV (RFC 4180): a header line with
// the columns' names, then one line per entry. A group entry stands for the
// rows below it and has no line of its own.
QString ReportCsv(const TReportModel& Report, std::span<const TCsvColumn> Columns);

// sText with every control character shown as "?", so that a name read from
// a server can neither drive the terminal it is written to nor break a line.
QString PrintableText(const QString& sText);

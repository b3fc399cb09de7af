#pragma once
// A report as text for a terminal or a script: the entries it shows, in the
// order and with the texts of its designs, as the window draws them.
#include <QString>

class TReportModel;

// One line per shown entry, top first: two blanks per level above it, the
// title, then " - " and the lines of the description joined by ", ".
QString ReportText(const TReportModel& Report);

// The rows of the shown leaf entries, top first, as CSV (RFC 4180): a header
// line with the report's columns, then one line per entry. A group entry
// stands for the rows below it and has no line of its own.
QString ReportCsv(const TReportModel& Report);

// sText with every control character shown as "?", so that a name read from
// a server can neither drive the terminal it is written to nor break a line.
QString PrintableText(const QString& sText);

#pragma once
// Reading the plug-in's answers on the session screen, and writing values
// for the report's text.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

// sValue as one quoted value of the report's text: it may then hold commas
// and line ends; double quotes and backslashes are escaped with a backslash.
QString QuotedValue(const QString& sValue);

// Where the failure marker "ERROR:" stands in an answer, or -1. The plug-in
// writes its failure texts at the start of the answer (after a blank) or of a
// line (after a listing's header); a process name that holds the marker sits inside a row
// and must not turn a listing into a failure.
qsizetype FindFailureMarker(const QString& sData);

// The listing that stands before the failure line at iMarker, or empty: a run
// of commands whose last one failed answers with the listing its others owe,
// then the failure. A header alone (the listing itself failed) is no listing;
// either header counts, with details or without.
QString ListingBeforeFailure(const QString& sData, qsizetype iMarker);

// The column names of a header line, each trimmed: the listing's header has
// blanks after its commas.
QStringList HeaderColumns(const QString& sHeaderLine);

// One field of a row as it stands in the line: its text, and whether it is
// one whole quoted value, whose text is then what stands between the quotes
// with its escapes not yet undone.
struct TRawField {
    QStringView sText;
    bool bQuoted = false;
};
using TRawFields = QVarLengthArray<TRawField, 16>;

// The fields of a row as SplitListingRow finds them, without making a text
// of any: a reader that keeps few of them makes only those.
void SplitRawFields(QStringView sLine, TRawFields& Fields);
// A field's value, a quoted value's escapes undone.
QString FieldValue(const TRawField& Field);

// One row of the listing as one value per column of Columns. The plug-in
// writes a name that holds a comma, a double quote or a backslash as one
// quoted value ("...", each character after a backslash taken as it is), any
// other value as it is. A field is quoted only when it is so whole (the
// closing quote ends the field); otherwise it is read as plain text. A row
// with more fields than the header, as a plug-in that quotes nothing writes
// a process name with commas, has the surplus in its PROCESS_NAME. Empty
// when the row has fewer fields, or a surplus and no such column. Pure: the
// entry for fuzzing the rows the screen reads.
QStringList SplitListingRow(const QString& sLine, const QStringList& Columns);

// Values as one row of the report's text, by the columns they stand in:
// names (process, user, owner) trimmed and quoted, any other value quoted
// when the report would read it otherwise, as QuoteListingNames does.
QString ReportRowText(const QStringList& Values, const QStringList& Columns);

// The listing with every row's process name, user name and owner quoted, and any
// other value that holds a comma, double quote, backslash or CR or is blank,
// so that each stays one value: a process named "x,1,0,System" would
// otherwise be read as a row of process 1. The first line is the header and
// stays; a row that does not split stays as it is; what follows the last
// line end, a cut-off line, goes.
QString QuoteListingNames(const QString& sData);

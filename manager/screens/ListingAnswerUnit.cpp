/*
 * Works on the text of a session listing: finds an error marker in it, takes the listing that
 * stands before the marker, and quotes the name fields. QuoteListingNames reads the columns from
 * the first line and sends the rows through SplitListingRow and QuotedValue, so that a comma
 * inside a process name does not shift the columns after it. The functions return new strings and
 * leave their input as it is.
 */
#include "ListingAnswerUnit.h"

#include "ExecuteFrameTexts.h"
#include "HostTextUnit.h"

namespace {
const QString sMarker = QString::fromUtf8(ExecuteText::ErrorMarker);
const QString sLineEnd = QString::fromUtf8(VANTOR_LINE_END);
const QString sProcessName = QString::fromUtf8(VANTOR_COLUMN_PROCESS_NAME);
const QString sUserName = QString::fromUtf8(VANTOR_COLUMN_USER_NAME);

bool IsNameColumn(const QString& sColumn)
{
    return sColumn == sProcessName || sColumn == sUserName;
}

QString QuoteRow(const QString& sLine, const QStringList& Columns)
{
    const QStringList values = SplitListingRow(sLine, Columns);
    if (values.isEmpty())
        return sLine;
    QStringList fields;
    // SplitListingRow returns either nothing or one value for each column, so Columns[i] is in
    // range. Only the name columns are trimmed and quoted.
    for (qsizetype i = 0; i < values.size(); ++i)
        fields.append(IsNameColumn(Columns[i]) ? QuotedValue(TrimBlanks(values[i])) : values[i]);
    return fields.join(QLatin1Char(','));
}
} // namespace

QString QuotedValue(const QString& sValue)
{
    // A backslash is escaped as well as a quote, so the two stay distinct: a"b\c becomes
    // "a\"b\\c".
    QString s(QLatin1Char('"'));
    for (QChar c : sValue) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            s.append(QLatin1Char('\\'));
        s.append(c);
    }
    s.append(QLatin1Char('"'));
    return s;
}

qsizetype FindFailureMarker(const QString& sData)
{
    // A match with other text before it on its line is passed over, and the search goes on one
    // character later.
    for (qsizetype at = sData.indexOf(sMarker); at >= 0; at = sData.indexOf(sMarker, at + 1)) {
        // Only blanks may stand before the marker on its line.
        qsizetype before = at;
        while (before > 0 && (sData.at(before - 1) == QLatin1Char(' ') ||
                              sData.at(before - 1) == QLatin1Char('\t')))
            --before;
        if (before == 0 || sData.at(before - 1) == QLatin1Char('\n') ||
            sData.at(before - 1) == QLatin1Char('\r'))
            return at;
    }
    return -1;
}

QString ListingBeforeFailure(const QString& sData, qsizetype iMarker)
{
    static const QString sHeader = QString::fromUtf8(VANTOR_LISTING_HEADER);
    const QString sListing = sData.left(iMarker);
    // Gives an empty string unless whole lines follow the header; a header alone counts as no
    // listing.
    if (!sListing.startsWith(sHeader) || !sListing.endsWith(sLineEnd) ||
        sListing.size() == sHeader.size())
        return QString();
    return sListing;
}

QStringList HeaderColumns(const QString& sHeaderLine)
{
    QStringList columns = TrimBlanks(sHeaderLine).split(QLatin1Char(','));
    for (QString& sColumn : columns)
        sColumn = TrimBlanks(sColumn);
    return columns;
}

QStringList SplitListingRow(const QString& sLine, const QStringList& Columns)
{
    QStringList fields = sLine.split(QLatin1Char(','));
    const qsizetype iSurplus = fields.size() - Columns.size();
    if (iSurplus < 0)
        return {};
    if (iSurplus > 0) {
        const qsizetype iName = Columns.indexOf(sProcessName);
        if (iName < 0)
            return {};
        // Surplus commas are taken to belong to the process name. With four columns and that name
        // second, "S,a,b,7,x" has one field too many, so "a" and "b" are joined to "a,b" and the
        // spare field is removed.
        fields[iName] = fields.mid(iName, iSurplus + 1).join(QLatin1Char(','));
        fields.remove(iName + 1, iSurplus);
    }
    return fields;
}

QString QuoteListingNames(const QString& sData)
{
    QStringList lines = sData.split(sLineEnd);
    // split() yields at least one piece, so first() holds even for empty data. The header line
    // itself stays unquoted.
    const QStringList columns = HeaderColumns(lines.first());
    // The last piece is what follows the last line end: empty, or a cut-off
    // line that the report drops anyway.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        lines[i] = QuoteRow(lines[i], columns);
    return lines.join(sLineEnd);
}

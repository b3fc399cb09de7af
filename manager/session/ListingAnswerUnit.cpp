#include "session/ListingAnswerUnit.h"

#include "HostTextUnit.h"
#include "session/SessionTexts.h"

namespace {
const QString sMarker = QString::fromUtf8(SessionText::ErrorMarker);
const QString sLineEnd = QString::fromUtf8(VANTOR_LINE_END);
const QString sProcessName = QString::fromUtf8(VANTOR_COLUMN_PROCESS_NAME);
const QString sUserName = QString::fromUtf8(VANTOR_COLUMN_USER_NAME);

const QChar cComma = QLatin1Char(',');
const QChar cQuote = QLatin1Char('"');
const QChar cEscape = QLatin1Char('\\');

// The quoted value that starts at iAt, when it is one whole field: the
// index after its closing quote, with the value in sValue; -1 otherwise.
qsizetype ReadQuoted(const QString& sLine, qsizetype iAt, QString& sValue)
{
    if (iAt >= sLine.size() || sLine.at(iAt) != cQuote)
        return -1;
    sValue.clear();
    for (qsizetype i = iAt + 1; i < sLine.size(); ++i) {
        const QChar c = sLine.at(i);
        if (c == cEscape) {
            if (++i == sLine.size())
                return -1;
            sValue.append(sLine.at(i));
        } else if (c == cQuote) {
            const bool bFieldEnds = i + 1 == sLine.size() || sLine.at(i + 1) == cComma;
            return bFieldEnds ? i + 1 : -1;
        } else {
            sValue.append(c);
        }
    }
    return -1;
}

// Every field of a row, quoted values undone.
QStringList SplitFields(const QString& sLine)
{
    QStringList fields;
    qsizetype iAt = 0;
    for (;;) {
        QString sValue;
        qsizetype iEnd = ReadQuoted(sLine, iAt, sValue);
        if (iEnd < 0) {
            iEnd = sLine.indexOf(cComma, iAt);
            if (iEnd < 0)
                iEnd = sLine.size();
            sValue = sLine.mid(iAt, iEnd - iAt);
        }
        fields.append(sValue);
        if (iEnd >= sLine.size())
            return fields;
        iAt = iEnd + 1;
    }
}

// A value the report would read otherwise when plain: a comma, quote or
// backslash would split or unescape it, a CR end the row, and a line that
// ends with a comma (and blanks or line feeds) goes on in the next one.
bool NeedsQuotes(const QString& sValue)
{
    return TrimBlanks(sValue).isEmpty() || sValue.contains(cComma) || sValue.contains(cQuote) ||
           sValue.contains(cEscape) || sValue.contains(QLatin1Char('\r'));
}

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
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (IsNameColumn(Columns[i]))
            fields.append(QuotedValue(TrimBlanks(values[i])));
        else if (NeedsQuotes(values[i]))
            fields.append(QuotedValue(values[i])); // a computer named with a comma
        else
            fields.append(values[i]);
    }
    return fields.join(cComma);
}
} // namespace

QString QuotedValue(const QString& sValue)
{
    QString s(cQuote);
    for (QChar c : sValue) {
        if (c == cQuote || c == cEscape)
            s.append(cEscape);
        s.append(c);
    }
    s.append(cQuote);
    return s;
}

qsizetype FindFailureMarker(const QString& sData)
{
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
    QStringList fields = SplitFields(sLine);
    const qsizetype iSurplus = fields.size() - Columns.size();
    if (iSurplus < 0)
        return {};
    if (iSurplus > 0) {
        const qsizetype iName = Columns.indexOf(sProcessName);
        if (iName < 0)
            return {};
        fields[iName] = fields.mid(iName, iSurplus + 1).join(cComma);
        fields.remove(iName + 1, iSurplus);
    }
    return fields;
}

QString QuoteListingNames(const QString& sData)
{
    QStringList lines = sData.split(sLineEnd);
    const QStringList columns = HeaderColumns(lines.first());
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        lines[i] = QuoteRow(lines[i], columns);
    // The last piece is what follows the last line end: empty, or a cut-off
    // line. It goes, since the report would read a row from it up to a CR.
    if (lines.size() > 1)
        lines.last().clear();
    return lines.join(sLineEnd);
}

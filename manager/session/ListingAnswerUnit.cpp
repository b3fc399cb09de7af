#include "session/ListingAnswerUnit.h"

#include "HostTextUnit.h"
#include "session/SessionTexts.h"

namespace {
const QString sMarker = QString::fromUtf8(SessionText::ErrorMarker);
const QString sLineEnd = QString::fromUtf8(VANTOR_LINE_END);
const QString sProcessName = QString::fromUtf8(VANTOR_COLUMN_PROCESS_NAME);
const QString sUserName = QString::fromUtf8(VANTOR_COLUMN_USER_NAME);
const QString sOwner = QString::fromUtf8(VANTOR_COLUMN_OWNER);

const QChar cComma = QLatin1Char(',');
const QChar cQuote = QLatin1Char('"');
const QChar cEscape = QLatin1Char('\\');

// The quoted value that starts at iAt, when it is one whole field: the
// index after its closing quote, with its text between the quotes (escapes
// not undone) in sInside; -1 otherwise.
qsizetype ReadQuoted(QStringView sLine, qsizetype iAt, QStringView& sInside)
{
    if (iAt >= sLine.size() || sLine.at(iAt) != cQuote)
        return -1;
    for (qsizetype i = iAt + 1; i < sLine.size(); ++i) {
        const QChar c = sLine.at(i);
        if (c == cEscape) {
            if (++i == sLine.size())
                return -1;
        } else if (c == cQuote) {
            const bool bFieldEnds = i + 1 == sLine.size() || sLine.at(i + 1) == cComma;
            if (!bFieldEnds)
                return -1;
            sInside = sLine.mid(iAt + 1, i - iAt - 1);
            return i + 1;
        }
    }
    return -1;
}

// Every field of a row, quoted values undone.
QStringList SplitFields(const QString& sLine)
{
    TRawFields raw;
    SplitRawFields(sLine, raw);
    QStringList fields;
    fields.reserve(raw.size());
    for (const TRawField& field : raw)
        fields.append(FieldValue(field));
    return fields;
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
    return sColumn == sProcessName || sColumn == sUserName || sColumn == sOwner;
}

QString QuoteRow(const QString& sLine, const QStringList& Columns)
{
    const QStringList values = SplitListingRow(sLine, Columns);
    return values.isEmpty() ? sLine : ReportRowText(values, Columns);
}
} // namespace

QString ReportRowText(const QStringList& Values, const QStringList& Columns)
{
    QString sRow;
    for (qsizetype i = 0; i < Values.size(); ++i) {
        if (i > 0)
            sRow.append(cComma);
        if (i < Columns.size() && IsNameColumn(Columns[i]))
            sRow.append(QuotedValue(TrimBlanks(Values[i])));
        else if (NeedsQuotes(Values[i]))
            sRow.append(QuotedValue(Values[i])); // a computer named with a comma
        else
            sRow.append(Values[i]);
    }
    return sRow;
}

void SplitRawFields(QStringView sLine, TRawFields& Fields)
{
    Fields.clear();
    qsizetype iAt = 0;
    for (;;) {
        TRawField field;
        qsizetype iEnd = ReadQuoted(sLine, iAt, field.sText);
        field.bQuoted = iEnd >= 0;
        if (iEnd < 0) {
            iEnd = sLine.indexOf(cComma, iAt);
            if (iEnd < 0)
                iEnd = sLine.size();
            field.sText = sLine.mid(iAt, iEnd - iAt);
        }
        Fields.append(field);
        if (iEnd >= sLine.size())
            return;
        iAt = iEnd + 1;
    }
}

QString FieldValue(const TRawField& Field)
{
    if (!Field.bQuoted)
        return Field.sText.toString();
    QString sValue;
    sValue.reserve(Field.sText.size());
    for (qsizetype i = 0; i < Field.sText.size(); ++i) {
        if (Field.sText.at(i) == cEscape)
            ++i; // ReadQuoted found a character after every escape
        sValue.append(Field.sText.at(i));
    }
    return sValue;
}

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
    static const QString sHeaders[] = {QString::fromUtf8(VANTOR_LISTING_HEADER),
                                       QString::fromUtf8(VANTOR_DETAILS_HEADER)};
    const QString sListing = sData.left(iMarker);
    for (const QString& sHeader : sHeaders)
        if (sListing.startsWith(sHeader) && sListing.endsWith(sLineEnd) &&
            sListing.size() > sHeader.size())
            return sListing;
    return QString();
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

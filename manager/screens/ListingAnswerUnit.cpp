#include "ListingAnswerUnit.h"

#include "ExecuteFrameTexts.h"
#include "HostTextUnit.h"

#include <QStringList>

namespace {
const QString sMarker = QString::fromUtf8(ExecuteText::ErrorMarker);
const QString sLineEnd = QStringLiteral("\r\n");

// COMPUTER,PROCESS_NAME,PROCESS_ID,SESSION_ID,USER_NAME: the computer is the
// first field and the numbers and the user the last three, so whatever lies
// between is the process name.
QString QuoteRow(const QString& sLine)
{
    const QStringList fields = sLine.split(QLatin1Char(','));
    const qsizetype n = fields.size();
    if (n < 5)
        return sLine;
    const QString sName = fields.mid(1, n - 4).join(QLatin1Char(','));
    return fields[0] + QLatin1Char(',') + QuotedValue(TrimBlanks(sName)) + QLatin1Char(',') +
           fields[n - 3] + QLatin1Char(',') + fields[n - 2] + QLatin1Char(',') +
           QuotedValue(TrimBlanks(fields[n - 1]));
}
} // namespace

QString QuotedValue(const QString& sValue)
{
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

QString QuoteListingNames(const QString& sData)
{
    QStringList lines = sData.split(sLineEnd);
    // The last piece is what follows the last line end: empty, or a cut-off
    // line that the report drops anyway.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i)
        lines[i] = QuoteRow(lines[i]);
    return lines.join(sLineEnd);
}

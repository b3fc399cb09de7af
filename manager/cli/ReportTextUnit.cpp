#include "ReportTextUnit.h"

#include "report/ReportModelUnit.h"

#include <QStringList>

namespace {
const QString sLevelIndent = QStringLiteral("  ");
const QString sTitleSeparator = QStringLiteral(" - ");
const QString sLineSeparator = QStringLiteral(", ");

bool IsControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
}

QString Expanded(const TReportModel& Report, const QString& sTemplate, const TDisplayItem* e)
{
    return Report.ExpandTemplate(sTemplate, e->Target(), e->ReportItem());
}

int Level(const TDisplayItem* e)
{
    int iLevel = 0;
    for (const TDisplayItem* p = e->Parent(); p; p = p->Parent())
        ++iLevel;
    return iLevel;
}

QString CsvField(const QString& sValue)
{
    const bool bQuote = sValue.contains(u',') || sValue.contains(u'"') || sValue.contains(u'\n') ||
                        sValue.contains(u'\r') || sValue.startsWith(u' ') || sValue.endsWith(u' ');
    if (!bQuote)
        return sValue;
    QString s = sValue;
    s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + s + u'"';
}
} // namespace

QString PrintableText(const QString& sText)
{
    QString s = sText;
    for (QChar& c : s)
        if (IsControl(c))
            c = u'?';
    return s;
}

QString ReportText(const TReportModel& Report)
{
    QString sOut;
    const TReverseList& shown = Report.FilterList();
    for (int i = 0; i < shown.size(); ++i) {
        const TDisplayItem* e = shown.ReverseItem(i);
        QStringList parts;
        const QString sTitle = Expanded(Report, e->DesignItem()->Title(), e).trimmed();
        if (!sTitle.isEmpty())
            parts.append(PrintableText(sTitle));
        QStringList lines;
        const QString sDescription = Expanded(Report, e->DesignItem()->Description(), e);
        for (const QString& sLine : sDescription.split(u'\n')) {
            const QString s = sLine.trimmed();
            if (!s.isEmpty())
                lines.append(PrintableText(s));
        }
        if (!lines.isEmpty())
            parts.append(lines.join(sLineSeparator));
        sOut += sLevelIndent.repeated(Level(e)) + parts.join(sTitleSeparator) + u'\n';
    }
    return sOut;
}

QString ReportCsv(const TReportModel& Report)
{
    const QStringList& header = Report.HeaderList();
    QStringList fields;
    // Column 0 is the rows' target, not a column of the listing.
    for (qsizetype c = 1; c < header.size(); ++c)
        fields.append(CsvField(header[c]));
    QString sOut = fields.join(u',') + u'\n';
    const TReverseList& shown = Report.FilterList();
    for (int i = 0; i < shown.size(); ++i) {
        const TDisplayItem* e = shown.ReverseItem(i);
        if (e->HasChildren())
            continue;
        fields.clear();
        for (qsizetype c = 1; c < header.size(); ++c)
            fields.append(CsvField(PrintableText(e->ReportItem()->Value(int(c)))));
        sOut += fields.join(u',') + u'\n';
    }
    return sOut;
}

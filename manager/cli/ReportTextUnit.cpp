/*
 * Turns the entries a report shows into an indented listing or into CSV. Both writers walk the
 * report's filtered list, so a filter set before the call decides what appears. An entry's texts
 * come from expanding templates against it, and control characters are replaced before the pieces
 * are joined or quoted, so the line breaks in the output are the writers' own. CsvColumns supplies
 * the table from which ReportCsv takes both its header and its rows.
 */
#include "ReportTextUnit.h"

#include "report/ReportModelUnit.h"
#include "session/SessionBook.h"
#include "vantor/ActionPlugin.h"

#include <QStringList>

namespace {
const QString sLevelIndent = QStringLiteral("  ");
const QString sTitleSeparator = QStringLiteral(" - ");
const QString sLineSeparator = QStringLiteral(", ");

// Covers the C0 range, DEL and the C1 range up to 0x9F. Tab, CR and LF count too; 0xA0, the
// no-break space, does not.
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
    // A blank at either end also forces quotes, so that a reader does not trim it. The value say
    // "hi" becomes "say ""hi""".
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
        // Trimming comes before PrintableText, or a line break at the end of the title would
        // survive as a "?".
        const QString sTitle = Expanded(Report, e->DesignItem()->Title(), e).trimmed();
        if (!sTitle.isEmpty())
            parts.append(PrintableText(sTitle));
        QStringList lines;
        const QString sDescription = Expanded(Report, e->DesignItem()->Description(), e);
        // The split needs the raw text: PrintableText would turn the line breaks it looks for into
        // "?".
        for (const QString& sLine : sDescription.split(u'\n')) {
            const QString s = sLine.trimmed();
            if (!s.isEmpty())
                lines.append(PrintableText(s));
        }
        if (!lines.isEmpty())
            parts.append(lines.join(sLineSeparator));
        // An entry one level down with the title A and the description lines x and y gives "  A -
        // x, y". When both texts are empty, a line with just the indent remains, so there is still
        // one line per shown entry.
        sOut += sLevelIndent.repeated(Level(e)) + parts.join(sTitleSeparator) + u'\n';
    }
    return sOut;
}

std::span<const TCsvColumn> CsvColumns(bool bSessions)
{
#define LISTING_COLUMNS                                                                            \
    {VANTOR_COLUMN_COMPUTER, VANTOR_COLUMN_COMPUTER},                                              \
        {VANTOR_COLUMN_PROCESS_NAME, VANTOR_COLUMN_PROCESS_NAME},                                  \
        {VANTOR_COLUMN_PROCESS_ID, VANTOR_COLUMN_PROCESS_ID},                                      \
        {VANTOR_COLUMN_SESSION_ID, VANTOR_COLUMN_SESSION_ID},                                      \
        {VANTOR_COLUMN_USER_NAME, VANTOR_COLUMN_USER_NAME},                                        \
        {VANTOR_COLUMN_KIND, VANTOR_COLUMN_KIND}, {VANTOR_COLUMN_STATE, VANTOR_COLUMN_STATE},      \
        {VANTOR_COLUMN_CLIENT, VANTOR_COLUMN_CLIENT},                                              \
        {DetailsField::LogonTime, DetailsField::LogonTime},                                        \
    {                                                                                              \
        DetailsField::Idle, DetailsField::Idle                                                     \
    }
    static const TCsvColumn sessions[] = {LISTING_COLUMNS,
                                          {DetailsField::Cpu, DetailsField::Cpu},
                                          {DetailsField::Memory, DetailsField::Memory}};
    // CPU and memory keep the header names and the places, 11 and 12, that they have in the
    // session table, but read the process's own fields.
    static const TCsvColumn processes[] = {LISTING_COLUMNS,
                                           {DetailsField::Cpu, DetailsField::ProcessCpu},
                                           {DetailsField::Memory, DetailsField::ProcessMemory},
                                           {VANTOR_COLUMN_OWNER, VANTOR_COLUMN_OWNER}};
#undef LISTING_COLUMNS
    if (bSessions)
        return sessions;
    return processes;
}

QString ReportCsv(const TReportModel& Report, std::span<const TCsvColumn> Columns)
{
    QStringList fields;
    QStringList templates;
    for (const TCsvColumn& column : Columns) {
        fields.append(CsvField(QString::fromUtf8(column.sHeader)));
        templates.append(QStringLiteral("$!%1!$").arg(QString::fromUtf8(column.sField)));
    }
    QString sOut = fields.join(u',') + u'\n';
    const TReverseList& shown = Report.FilterList();
    for (int i = 0; i < shown.size(); ++i) {
        const TDisplayItem* e = shown.ReverseItem(i);
        if (e->HasChildren())
            continue;
        fields.clear();
        // PrintableText runs before CsvField, so a line break inside a value is already a "?" and
        // each entry stays on one line.
        for (const QString& sTemplate : templates)
            fields.append(CsvField(PrintableText(Expanded(Report, sTemplate, e))));
        sOut += fields.join(u',') + u'\n';
    }
    return sOut;
}

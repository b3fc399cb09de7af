/*
 * Looks cells up by header name; a column the report lacks gives an empty string for each ticked
 * row, so SelectedFields still returns one value per tick.
 */
#include "ReportFieldUnit.h"

#include "ReportViewUnit.h"

QString FieldOf(const TReportView* poReport, const TReportItem* poRow, const QString& sColumn)
{
    const qsizetype iColumn = poReport->HeaderList().indexOf(sColumn);
    return iColumn < 0 ? QString() : poRow->Value(int(iColumn));
}

QStringList SelectedFields(const TReportView* poReport, const QString& sColumn)
{
    QStringList values;
    for (int i = 0; i < poReport->GetSelectedCount(); ++i)
        values.append(FieldOf(poReport, poReport->GetSelection(i)->ReportItem(), sColumn));
    return values;
}

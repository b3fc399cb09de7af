#pragma once
// Reading the stored rows of a report by the names of their columns, so that
// no screen depends on where a header puts them.
#include <QString>
#include <QStringList>

class TReportItem;
class TReportView;

// The value of the column sColumn in poRow, a row of poReport; empty when the
// report has no such column.
QString FieldOf(const TReportView* poReport, const TReportItem* poRow, const QString& sColumn);

// The column sColumn of every ticked entry's row, in the order of ticking.
QStringList SelectedFields(const TReportView* poReport, const QString& sColumn);

/*
 * Gives a row's value, or empty for positions outside it.
 */
#include "report/ReportItem.h"

#include <algorithm>

namespace {
const QString kEmpty;
} // namespace

const QString& TReportItem::Value(int i) const
{
    return (i >= 0 && i < sRows.size()) ? sRows.at(i) : kEmpty;
}

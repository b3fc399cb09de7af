/*
 * Keeps a row's column values; a position outside them, such as -1, reads as one shared empty
 * string.
 */
#include "ReportItem.h"

#include <algorithm>

namespace {
const QString kEmpty;
} // namespace

TReportItem::TReportItem(int iRowSize, uint64_t iSerial) : iSerial(iSerial)
{
    sRows.resize(std::max(iRowSize, 0));
}

const QString& TReportItem::Value(int i) const
{
    return (i >= 0 && i < sRows.size()) ? sRows.at(i) : kEmpty;
}

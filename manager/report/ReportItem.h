#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// One stored row. sRows[0] is the row's target, sRows[i] the value of header
// column i at the time the row was stored. The model hands rows out as
// const: a row never changes once stored.
class TReportItem {
public:
    // The values by header position, as many as the header has columns.
    TReportItem(QStringList&& oValues, uint64_t iSerial)
        : sRows(std::move(oValues)), iSerial(iSerial)
    {
    }

    // The value at position i; empty beyond the row's length.
    const QString& Value(int i) const;
    // Arrival number: rows are kept, and placed, in this order.
    uint64_t Serial() const { return iSerial; }

    QStringList sRows;

private:
    uint64_t iSerial;
};

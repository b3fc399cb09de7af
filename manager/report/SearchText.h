#pragma once

#include <QStringView>

#include <cstdint>
#include <vector>

class TDisplayList;

// The search-column values of every entry in display order, side by side,
// so that a search while typing reads one array instead of every row. Made
// again only when the entries, the header or the columns have changed.
class TSearchText {
public:
    // Brings the values up to date for the list's entries and the columns
    // (header positions). Group entries get empty values: they are never
    // tested.
    void Update(const TDisplayList& oList, uint64_t iHeaderGeneration,
                const std::vector<int>& iColumns);
    // Value j (of the columns) of the entry at position i of the list.
    QStringView Value(size_t i, size_t j) const
    {
        const size_t k = i * iColumns.size() + j;
        return QStringView(sText.data() + iStarts[k], iStarts[k + 1] - iStarts[k]);
    }

private:
    uint64_t iListVersion = UINT64_MAX;
    uint64_t iHeaderGeneration = UINT64_MAX;
    std::vector<int> iColumns;
    std::vector<char16_t> sText;
    std::vector<qsizetype> iStarts; // value j of entry i: [iStarts[i*m+j], iStarts[i*m+j+1])
};

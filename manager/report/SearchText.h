#pragma once

#include <QStringView>

#include <cstdint>
#include <vector>

class TDisplayList;

// The search-column values of every entry in display order, side by side,
// so that a search while typing reads one array instead of every row. Made
// again only when the entries, the header or the columns have changed.
//
// Rows that share one text for a value (a listing's computer, or a
// session's words on each of its rows) share its place here too, so a pass
// can match such a value once and reuse the answer for the entries that
// share it.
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
        const TPlace& p = oPlaces[i * iColumns.size() + j];
        return QStringView(sText.data() + p.iStart, p.iLength);
    }
    // Where value j of entry i is kept: equal places hold equal texts.
    qsizetype Place(size_t i, size_t j) const { return oPlaces[i * iColumns.size() + j].iStart; }
    // Whether most values of column j share their texts with others: only
    // then is an answer worth keeping for the next entry.
    bool Shared(size_t j) const { return bShared[j]; }

private:
    uint64_t iListVersion = UINT64_MAX;
    uint64_t iHeaderGeneration = UINT64_MAX;
    std::vector<int> iColumns;
    // Value j of entry i: iLength characters of sText from iStart, at
    // oPlaces[i*m+j]. 32 bits each, so that the process views' seven values
    // an entry take less room than five did with 64.
    struct TPlace {
        uint32_t iStart = 0;
        uint32_t iLength = 0;
    };
    std::vector<char16_t> sText;
    std::vector<TPlace> oPlaces;
    std::vector<bool> bShared; // per column
};

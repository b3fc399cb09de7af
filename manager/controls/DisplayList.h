#pragma once

#include "DisplayItem.h"

#include <cstdint>
#include <vector>

// Display order: by sort key under the report's collation; entries whose
// keys compare equal stand in creation order, so nothing depends on chance.
struct TDisplayOrder {
    bool operator()(const TDisplayItem* a, const TDisplayItem* b) const
    {
        const int r = a->SortKey().compare(b->SortKey());
        return r != 0 ? r < 0 : a->Serial() < b->Serial();
    }
};

// All entries in display order. A B-tree of two levels: sorted leaf nodes of
// at most 2 * kNodeSize entries under a sorted index of nodes, so a lookup or
// an insertion costs O(log n) comparisons and moves no more than one node and
// the index, and a walk reads contiguous arrays. Walking and indexing use a
// flat copy of the order, made again on the first walk after a change.
// Iterators and positions are valid until the next change. The list does
// not own its entries.
class TDisplayList {
public:
    using const_iterator = std::vector<TDisplayItem*>::const_iterator;
    using const_reverse_iterator = std::vector<TDisplayItem*>::const_reverse_iterator;

    int Count() const { return iCount; }
    bool IsEmpty() const { return iCount == 0; }
    // The first entry, in list order, whose key compares equal to the key.
    TDisplayItem* Find(const TSortKey& key) const;
    void Insert(TDisplayItem* poItem);
    void Remove(TDisplayItem* poItem);
    // Removes, in one pass, every entry made by a row that arrived at or
    // after the given arrival number.
    void RemoveRowsFrom(uint64_t iRowSerial);
    void Clear();

    const_iterator begin() const { return Ordered().begin(); }
    const_iterator end() const { return Ordered().end(); }
    const_reverse_iterator rbegin() const { return Ordered().rbegin(); }
    const_reverse_iterator rend() const { return Ordered().rend(); }
    TDisplayItem* Item(int i) const { return Ordered()[size_t(i)]; }
    // Position of an entry of this list, or -1.
    int IndexOf(const TDisplayItem* poItem) const;
    TDisplayItem* First() const { return iCount ? poNodes.front().front() : nullptr; }
    const std::vector<TDisplayItem*>& Ordered() const;
    // Changes with every insertion, removal and clear.
    uint64_t Version() const { return iVersion; }

private:
    static constexpr size_t kNodeSize = 256;
    using TNode = std::vector<TDisplayItem*>;
    std::vector<TNode>::iterator NodeFor(const TDisplayItem* poItem);

    std::vector<TNode> poNodes; // never holds an empty node
    size_t iLastNode = 0;       // where the last insertion went: rows come in runs
    int iCount = 0;
    uint64_t iVersion = 0;
    mutable std::vector<TDisplayItem*> poOrder;
    mutable bool bOrderStale = false;
};

#pragma once

#include "report/DisplayItem.h"

#include <QList>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

// Display order: by sort key under the report's collation. Entries whose keys
// compare equal stand as a rebuild from all rows would make them: by the
// arrival of the row that made them, then by the step of its placement.
struct TDisplayOrder {
    bool operator()(const TDisplayItem* a, const TDisplayItem* b) const
    {
        const int r = a->SortKey().compare(b->SortKey());
        if (r != 0)
            return r < 0;
        if (a->RowSerial() != b->RowSerial())
            return a->RowSerial() < b->RowSerial();
        return a->PlacementStep() < b->PlacementStep();
    }
};

// One node of the display list: a sorted run of entries, and how many of
// them are shown.
struct TDisplayListNode {
    std::vector<TDisplayItem*> poItems;
    int iShown = 0;
    size_t iIndex = 0; // its place in the list's index of nodes
};

// All entries in display order, and which of them are shown. A B-tree of two
// levels: sorted nodes of at most 2 * kNodeSize entries under a sorted index
// of nodes, each entry knowing its node. A lookup, an insertion or a removal
// costs O(log n) comparisons and moves no more than one node and the index;
// counting the shown entries before a node reads one number per node. The
// list does not own its entries.
class TDisplayList {
public:
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = TDisplayItem*;
        using difference_type = std::ptrdiff_t;
        using pointer = TDisplayItem* const*;
        using reference = TDisplayItem* const&;

        const_iterator() = default;
        reference operator*() const { return poItem[iItem]; }
        const_iterator& operator++()
        {
            if (++iItem == iSize)
                Enter(iNode + 1, 0);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        const_iterator& operator--()
        {
            if (iItem == 0)
                Enter(iNode - 1, SIZE_MAX);
            else
                --iItem;
            return *this;
        }
        bool operator==(const const_iterator& o) const
        {
            return iNode == o.iNode && iItem == o.iItem;
        }

    private:
        friend class TDisplayList;
        const_iterator(const TDisplayList* poList, size_t iNode, size_t iItem) : poList(poList)
        {
            Enter(iNode, iItem);
        }
        // Onto a node; SIZE_MAX: its last entry. Past the last node: the end.
        void Enter(size_t n, size_t i)
        {
            iNode = n;
            if (n >= poList->poNodes.size()) {
                iItem = 0;
                iSize = 0;
                poItem = nullptr;
                return;
            }
            const auto& items = poList->poNodes[n]->poItems;
            poItem = items.data();
            iSize = items.size();
            iItem = i == SIZE_MAX ? iSize - 1 : i;
        }
        const TDisplayList* poList = nullptr;
        size_t iNode = 0;
        size_t iItem = 0;
        size_t iSize = 0;
        TDisplayItem* const* poItem = nullptr; // the node's entries
    };

    int Count() const { return iCount; }
    bool IsEmpty() const { return iCount == 0; }
    // The first entry, in list order, whose key compares equal to the key
    // and that is found by keys: a group entry, or a leaf entry with an
    // index column.
    TDisplayItem* Find(const TSortKey& key, bool bGroup) const;
    // Files an entry by its key and order; it counts as shown when its
    // bShown is set.
    void Insert(TDisplayItem* poItem);
    void Remove(TDisplayItem* poItem);
    void Clear();

    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, poNodes.size(), 0); }
    // Where an entry of this list stands.
    const_iterator Locate(const TDisplayItem* poItem) const;
    TDisplayItem* Item(int i) const;
    // Position of an entry of this list, or -1.
    int IndexOf(const TDisplayItem* poItem) const;
    TDisplayItem* First() const { return iCount ? poNodes.front()->poItems.front() : nullptr; }

    // The shown entries: how many, the one at a position (counted from the
    // top), and the position of one (-1 if it is not shown).
    void SetShown(TDisplayItem* poItem, bool bShown);
    // Sets every entry's shown flag anew in one walk: fEntry(entry, its
    // position) for every entry in display order, then fGroup(entry) for
    // each of the group entries, which may need what the walk found below
    // them.
    template <class FEntry, class FGroup>
    void ShowAll(FEntry&& fEntry, const QList<TDisplayItem*>& poGroups, FGroup&& fGroup)
    {
        iShownCount = 0;
        size_t i = 0;
        for (const auto& node : poNodes) {
            int n = 0;
            for (TDisplayItem* e : node->poItems) {
                const bool bShown = fEntry(e, i++);
                if (e->bShown != bShown)
                    e->bShown = bShown;
                n += bShown ? 1 : 0;
            }
            node->iShown = n;
            iShownCount += n;
        }
        for (TDisplayItem* g : poGroups) {
            if ((g->bShown = fGroup(g))) {
                ++g->poNode->iShown;
                ++iShownCount;
            }
        }
        ++iShownVersion;
    }
    int ShownCount() const { return iShownCount; }
    TDisplayItem* ShownAt(int iPosition) const;
    int ShownIndexOf(const TDisplayItem* poItem) const;

    // Changes with every insertion, removal and clear.
    uint64_t Version() const { return iVersion; }

private:
    static constexpr size_t kNodeSize = 256;
    using TNodes = std::vector<std::unique_ptr<TDisplayListNode>>;

    size_t NodeIndex(const TDisplayListNode* poNode) const;
    void Renumber(size_t iFrom);
    size_t ItemIndex(const TDisplayListNode& oNode, const TDisplayItem* poItem) const;
    size_t NodeFor(const TDisplayItem* poItem) const;
    void Adopt(TDisplayListNode& oNode, size_t iFrom);
    void MergeSmall(size_t iNode);

    TNodes poNodes;       // never holds an empty node
    size_t iLastNode = 0; // where the last insertion went: rows come in runs
    int iCount = 0;
    int iShownCount = 0;
    uint64_t iVersion = 0;
    uint64_t iShownVersion = 0; // also changes with what is shown
    // The last shown position looked up, so that walking the shown entries
    // in order costs a step each.
    struct TShownCursor {
        uint64_t iVersion = UINT64_MAX;
        int iPosition = 0;
        size_t iNode = 0;
        size_t iItem = 0;
    };
    mutable TShownCursor oCursor;
};

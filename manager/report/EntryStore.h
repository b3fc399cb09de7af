#pragma once

#include "report/DisplayItem.h"

#include <vector>

// Storage of the entries: blocks that never move, so an entry keeps its
// address. Entries given back are taken again first; a rebuild drops and
// makes about as many entries again, and a reused entry keeps the buffers of
// its key strings and of its producer list. Whoever takes one sets all its
// fields.
class TEntryStore {
public:
    TDisplayItem& Take()
    {
        if (!poFree.empty()) {
            TDisplayItem* e = poFree.back();
            poFree.pop_back();
            return *e;
        }
        if (iCount == poBlocks.size() * kBlockSize)
            poBlocks.emplace_back(kBlockSize);
        const size_t i = iCount++;
        return poBlocks[i / kBlockSize][i % kBlockSize];
    }
    void Give(TDisplayItem* e) { poFree.push_back(e); }
    // Every entry becomes free, in address order.
    void Clear()
    {
        iCount = 0;
        poFree.clear();
    }
    // Entries in use.
    size_t Size() const { return iCount - poFree.size(); }

private:
    static constexpr size_t kBlockSize = 256;
    std::vector<std::vector<TDisplayItem>> poBlocks; // each of kBlockSize entries
    std::vector<TDisplayItem*> poFree;
    size_t iCount = 0; // entries handed out from the blocks, free ones included
};

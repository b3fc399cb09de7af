#pragma once

#include "DisplayItem.h"

#include <vector>

// Storage of the entries in creation order: blocks that never move, so an
// entry keeps its address and neighbours in creation stay neighbours in
// memory. Entries past the end stay constructed for reuse: a rebuild drops
// and makes about as many entries again, and a reused entry keeps the
// buffers of its key strings. Whoever takes one sets all its fields.
class TEntryStore {
public:
    TDisplayItem& emplace_back()
    {
        if (iCount == poBlocks.size() * kBlockSize)
            poBlocks.emplace_back(kBlockSize);
        return at(iCount++);
    }
    TDisplayItem& back() { return at(iCount - 1); }
    TDisplayItem& at(size_t i) { return poBlocks[i / kBlockSize][i % kBlockSize]; }
    void pop_back() { --iCount; }
    void clear() { iCount = 0; }
    size_t size() const { return iCount; }

private:
    static constexpr size_t kBlockSize = 256;
    std::vector<std::vector<TDisplayItem>> poBlocks; // each of kBlockSize entries
    size_t iCount = 0;
};

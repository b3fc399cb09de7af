#include "ReportViewUnit.h"


TDisplayItem* TDisplayList::Find(const TSortKey& key) const
{
    // Serial 0 stands before every entry whose key compares equal, so
    // lower_bound lands on the first of them.
    TDisplayItem probe;
    probe.oSortKey = key;
    probe.iSerial = 0;
    auto it = poSet.lower_bound(&probe);
    if (it != poSet.end() && (*it)->oSortKey.compare(key) == 0)
        return *it;
    return nullptr;
}

void TDisplayList::Insert(TDisplayItem* poItem)
{
    poSet.insert(poItem);
}

void TDisplayList::Remove(TDisplayItem* poItem)
{
    poSet.erase(poItem);
}

TDisplayList::const_iterator TDisplayList::IteratorOf(const TDisplayItem* poItem) const
{
    return poSet.find(const_cast<TDisplayItem*>(poItem));
}

#pragma once

#include "DisplayItem.h"

#include <QList>

// The shown entries, appended bottom first; positions count from the top.
class TReverseList : public QList<TDisplayItem*> {
public:
    // -1 if absent, else count - 1 - index.
    int ReverseIndexOf(const TDisplayItem* poObject) const
    {
        const qsizetype i = indexOf(const_cast<TDisplayItem*>(poObject));
        return i < 0 ? -1 : int(size() - 1 - i);
    }
    // The entry at position i from the top, for 0 <= i < count.
    TDisplayItem* ReverseItem(int i) const { return at(size() - 1 - i); }
};

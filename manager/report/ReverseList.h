#pragma once

#include "report/DisplayList.h"

// The shown entries, by position from the top. Its name and its reading
// operations come from the list the control first kept them in, appended
// bottom first; now it reads the display list's shown entries directly.
class TReverseList {
public:
    explicit TReverseList(const TDisplayList& oList) : poList(&oList) {}

    qsizetype size() const { return poList->ShownCount(); }
    bool isEmpty() const { return size() == 0; }
    // The position of a shown entry from the top, or -1.
    int ReverseIndexOf(const TDisplayItem* poObject) const
    {
        return poList->ShownIndexOf(poObject);
    }
    // The entry at position i from the top, for 0 <= i < size().
    TDisplayItem* ReverseItem(int i) const { return poList->ShownAt(i); }

private:
    const TDisplayList* poList;
};

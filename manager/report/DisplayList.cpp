/*
 * Keeps the display entries in order across a row of nodes, each a sorted vector, so an insertion
 * or removal shifts entries of one node instead of the whole list. Each filed entry points to its
 * node, and each node stores its index and its number of shown entries. Searches compare against
 * the last entry of a node, so a node must never stay empty: Remove drops an emptied one and
 * merges a thin one, while Insert splits a full one. The shown version tells ShownAt whether its
 * remembered cursor still holds.
 */
#include "report/DisplayList.h"

#include <algorithm>

TDisplayItem* TDisplayList::Find(const TSortKey& key, bool bGroup) const
{
    // Entries that compare equal to the key follow every entry that sorts
    // before it; the first node whose last entry does not sort before the
    // key holds the first of them, if there is one.
    auto before = [&key](const TDisplayItem* e) { return e->SortKey().compare(key) < 0; };
    size_t n = size_t(
        std::partition_point(poNodes.begin(), poNodes.end(),
                             [&](const auto& node) { return before(node->poItems.back()); }) -
        poNodes.begin());
    // Entries with an equal key may run on into later nodes. Only the first node needs the inner
    // search; in the others the run continues from the front.
    bool bFirst = true;
    for (; n < poNodes.size(); ++n) {
        const auto& items = poNodes[n]->poItems;
        auto it = bFirst ? std::partition_point(items.begin(), items.end(), before) : items.begin();
        bFirst = false;
        for (; it != items.end(); ++it) {
            const TDisplayItem* e = *it;
            if (e->SortKey().compare(key) != 0)
                return nullptr;
            if (e->bFindable && e->bHasChildren == bGroup)
                return *it;
        }
    }
    return nullptr;
}

// Needs at least one node, or the size minus one at the end would wrap around; Insert handles the
// empty list first. iLastNode is only a hint and may be stale after a removal, so both its range
// and the node's bounds are checked before use.
size_t TDisplayList::NodeFor(const TDisplayItem* poItem) const
{
    const TDisplayOrder less;
    // The node of the last insertion, when the entry falls inside it.
    if (iLastNode < poNodes.size()) {
        const auto& items = poNodes[iLastNode]->poItems;
        if (!less(items.back(), poItem) &&
            (iLastNode == 0 || less(poNodes[iLastNode - 1]->poItems.back(), poItem)))
            return iLastNode;
    }
    auto node = std::partition_point(poNodes.begin(), poNodes.end(), [&](const auto& n) {
        return less(n->poItems.back(), poItem);
    });
    // An entry that sorts after everything filed goes into the last node.
    return node == poNodes.end() ? poNodes.size() - 1 : size_t(node - poNodes.begin());
}

size_t TDisplayList::NodeIndex(const TDisplayListNode* poNode) const { return poNode->iIndex; }

// Must follow every insertion or erasure in poNodes, from the first position that moved, because
// NodeIndex trusts the stored number.
void TDisplayList::Renumber(size_t iFrom)
{
    for (size_t i = iFrom; i < poNodes.size(); ++i)
        poNodes[i]->iIndex = i;
}

size_t TDisplayList::ItemIndex(const TDisplayListNode& oNode, const TDisplayItem* poItem) const
{
    const auto& items = oNode.poItems;
    auto it = std::lower_bound(items.begin(), items.end(), poItem, TDisplayOrder());
    if (it != items.end() && *it == poItem)
        return size_t(it - items.begin());
    // Only if an entry's order changed while it was filed, which the tree
    // never does; stay correct all the same.
    return size_t(std::find(items.begin(), items.end(), poItem) - items.begin());
}

void TDisplayList::Adopt(TDisplayListNode& oNode, size_t iFrom)
{
    for (size_t i = iFrom; i < oNode.poItems.size(); ++i)
        oNode.poItems[i]->poNode = &oNode;
}

void TDisplayList::Insert(TDisplayItem* poItem)
{
    ++iVersion;
    ++iShownVersion;
    ++iCount;
    const int iShown = poItem->bShown ? 1 : 0;
    iShownCount += iShown;
    if (poNodes.empty()) {
        poNodes.push_back(std::make_unique<TDisplayListNode>());
        poNodes.back()->poItems.reserve(2 * kNodeSize);
        poNodes.back()->poItems.push_back(poItem);
        poNodes.back()->iShown = iShown;
        poItem->poNode = poNodes.back().get();
        iLastNode = 0;
        return;
    }
    const size_t n = NodeFor(poItem);
    iLastNode = n;
    TDisplayListNode& node = *poNodes[n];
    auto& items = node.poItems;
    items.insert(std::upper_bound(items.begin(), items.end(), poItem, TDisplayOrder()), poItem);
    poItem->poNode = &node;
    node.iShown += iShown;
    if (items.size() < 2 * kNodeSize)
        return;
    // The upper half moves to a new node directly behind. Were kNodeSize 4, the eighth entry would
    // leave two nodes of 4, each with room to grow again.
    auto upper = std::make_unique<TDisplayListNode>();
    upper->poItems.reserve(2 * kNodeSize);
    upper->poItems.assign(items.begin() + kNodeSize, items.end());
    items.resize(kNodeSize);
    for (TDisplayItem* e : upper->poItems) {
        e->poNode = upper.get();
        upper->iShown += e->bShown ? 1 : 0;
    }
    node.iShown -= upper->iShown;
    poNodes.insert(poNodes.begin() + std::ptrdiff_t(n + 1), std::move(upper));
    Renumber(n + 1);
}

void TDisplayList::Remove(TDisplayItem* poItem)
{
    auto* poNode = poItem->poNode;
    if (!poNode)
        return;
    auto& items = poNode->poItems;
    const size_t i = ItemIndex(*poNode, poItem);
    if (i == items.size())
        return;
    items.erase(items.begin() + std::ptrdiff_t(i));
    poItem->poNode = nullptr;
    --iCount;
    ++iVersion;
    ++iShownVersion;
    // The entry keeps its bShown flag when taken out, so a later Insert counts it again.
    if (poItem->bShown) {
        --poNode->iShown;
        --iShownCount;
    }
    const size_t n = NodeIndex(poNode);
    if (items.empty()) {
        poNodes.erase(poNodes.begin() + std::ptrdiff_t(n));
        Renumber(n);
    } else {
        MergeSmall(n);
    }
}

void TDisplayList::MergeSmall(size_t n)
{
    // Keeps the node index short when updates take entries out here and
    // there: a thin node joins a neighbour with room.
    TDisplayListNode& node = *poNodes[n];
    // Were kNodeSize 100, a node of 24 entries would join a neighbour of at most 76. The joined
    // node is then at most half the size that makes Insert split, so it does not split again at
    // once.
    if (node.poItems.size() >= kNodeSize / 4)
        return;
    auto join = [this](size_t iInto, size_t iFrom) {
        TDisplayListNode& into = *poNodes[iInto];
        TDisplayListNode& from = *poNodes[iFrom];
        const size_t iStart = into.poItems.size();
        into.poItems.insert(into.poItems.end(), from.poItems.begin(), from.poItems.end());
        into.iShown += from.iShown;
        Adopt(into, iStart);
        // This destroys the node that from names, which may also be the one the outer node refers
        // to; neither is read afterwards.
        poNodes.erase(poNodes.begin() + std::ptrdiff_t(iFrom));
        Renumber(iFrom);
    };
    if (n > 0 && poNodes[n - 1]->poItems.size() + node.poItems.size() <= kNodeSize)
        join(n - 1, n);
    else if (n + 1 < poNodes.size() &&
             poNodes[n + 1]->poItems.size() + node.poItems.size() <= kNodeSize)
        join(n, n + 1);
    iLastNode = 0;
}

void TDisplayList::Clear()
{
    poNodes.clear();
    iLastNode = 0;
    iCount = 0;
    iShownCount = 0;
    ++iVersion;
    ++iShownVersion;
}

TDisplayList::const_iterator TDisplayList::Locate(const TDisplayItem* poItem) const
{
    if (!poItem->poNode)
        return end();
    const size_t n = NodeIndex(poItem->poNode);
    if (n == poNodes.size())
        return end();
    const size_t i = ItemIndex(*poItem->poNode, poItem);
    return i == poItem->poNode->poItems.size() ? end() : const_iterator(this, n, i);
}

TDisplayItem* TDisplayList::Item(int i) const
{
    // With nodes of 3 and 5 entries, position 4 becomes 1 in the second node. A negative position
    // turns into a huge unsigned number and ends in null.
    size_t k = size_t(i);
    for (const auto& node : poNodes) {
        if (k < node->poItems.size())
            return node->poItems[k];
        k -= node->poItems.size();
    }
    return nullptr;
}

int TDisplayList::IndexOf(const TDisplayItem* poItem) const
{
    const const_iterator it = Locate(poItem);
    if (it == end())
        return -1;
    size_t iBefore = 0;
    for (size_t n = 0; n < it.iNode; ++n)
        iBefore += poNodes[n]->poItems.size();
    return int(iBefore + it.iItem);
}

void TDisplayList::SetShown(TDisplayItem* poItem, bool bShown)
{
    if (poItem->bShown == bShown)
        return;
    // The flag is set even on an entry that is not filed; Insert adds it to the counts later.
    // Order is untouched, so only the shown version moves.
    poItem->bShown = bShown;
    if (!poItem->poNode)
        return;
    const int d = bShown ? 1 : -1;
    poItem->poNode->iShown += d;
    iShownCount += d;
    ++iShownVersion;
}

TDisplayItem* TDisplayList::ShownAt(int iPosition) const
{
    if (iPosition < 0 || iPosition >= iShownCount)
        return nullptr;
    // This const method writes the cursor, so even reading calls must not overlap on two threads.
    TShownCursor& c = oCursor;
    auto item = [this](size_t n, size_t i) { return poNodes[n]->poItems[i]; };
    if (c.iVersion == iShownVersion && c.iPosition == iPosition)
        return item(c.iNode, c.iItem);
    if (c.iVersion == iShownVersion && iPosition == c.iPosition + 1) {
        // The next shown entry: on in this node, then over the nodes that
        // show nothing.
        size_t n = c.iNode;
        size_t i = c.iItem + 1;
        // Neither loop checks for the end of the list: iPosition is below iShownCount, so another
        // shown entry must follow.
        while (i >= poNodes[n]->poItems.size() || !item(n, i)->bShown) {
            if (i >= poNodes[n]->poItems.size()) {
                do
                    ++n;
                while (poNodes[n]->iShown == 0);
                i = 0;
            } else {
                ++i;
            }
        }
        c = {iShownVersion, iPosition, n, i};
        return item(n, i);
    }
    if (c.iVersion == iShownVersion && iPosition == c.iPosition - 1) {
        size_t n = c.iNode;
        size_t i = c.iItem;
        // The mirror of the step forward: at the front of a node it moves to the end of the
        // nearest earlier node that shows something.
        do {
            if (i == 0) {
                do
                    --n;
                while (poNodes[n]->iShown == 0);
                i = poNodes[n]->poItems.size();
            }
            --i;
        } while (!item(n, i)->bShown);
        c = {iShownVersion, iPosition, n, i};
        return item(n, i);
    }
    // Any other position is counted from the front, skipping whole nodes. With 2, 0 and 3 shown
    // entries, position 3 passes two nodes with iBefore at 2 and stops at the second shown entry
    // of the third.
    int iBefore = 0;
    size_t n = 0;
    while (iBefore + poNodes[n]->iShown <= iPosition)
        iBefore += poNodes[n++]->iShown;
    size_t i = 0;
    for (;; ++i) {
        if (item(n, i)->bShown && iBefore++ == iPosition)
            break;
    }
    c = {iShownVersion, iPosition, n, i};
    return item(n, i);
}

int TDisplayList::ShownIndexOf(const TDisplayItem* poItem) const
{
    if (!poItem || !poItem->bShown || !poItem->poNode)
        return -1;
    const const_iterator it = Locate(poItem);
    if (it == end())
        return -1;
    // The reverse of ShownAt: whole nodes add their stored counts, and only the entry's own node
    // is walked.
    int iBefore = 0;
    for (size_t n = 0; n < it.iNode; ++n)
        iBefore += poNodes[n]->iShown;
    const auto& items = poNodes[it.iNode]->poItems;
    for (size_t i = 0; i < it.iItem; ++i)
        iBefore += items[i]->bShown ? 1 : 0;
    return iBefore;
}

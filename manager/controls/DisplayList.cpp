/*
 * Keeps the entries sorted in a row of small nodes. Insert and Remove both locate the node through
 * NodeFor and then search inside it, while Find searches by key alone. Changes only mark the flat
 * copy stale; Ordered rebuilds it when a walk or IndexOf next needs it. Searches read the entries'
 * keys and serials, so these must not change while an entry is listed.
 */
#include "DisplayList.h"

#include <algorithm>

TDisplayItem* TDisplayList::Find(const TSortKey& key) const
{
    // Entries that compare equal to the key follow every entry that sorts
    // before it; the first node whose last entry does not sort before the
    // key holds the first of them, if there is one.
    auto before = [&key](const TDisplayItem* e) { return e->SortKey().compare(key) < 0; };
    auto node = std::partition_point(poNodes.begin(), poNodes.end(),
                                     [&](const TNode& n) { return before(n.back()); });
    if (node == poNodes.end())
        return nullptr;
    auto it = std::partition_point(node->begin(), node->end(), before);
    if (it != node->end() && (*it)->SortKey().compare(key) == 0)
        return *it;
    return nullptr;
}

// Needs at least one node. An entry that sorts after everything belongs to the last node, hence
// the step back from the end.
std::vector<TDisplayList::TNode>::iterator TDisplayList::NodeFor(const TDisplayItem* poItem)
{
    const TDisplayOrder less;
    // The node of the last insertion, when the entry falls inside it.
    if (iLastNode < poNodes.size()) {
        // The shortcut must pick the node the search below would: the entry lies after the
        // previous node's last entry and not after this node's.
        const TNode& n = poNodes[iLastNode];
        if (!less(n.back(), poItem) &&
            (iLastNode == 0 || less(poNodes[iLastNode - 1].back(), poItem)))
            return poNodes.begin() + std::ptrdiff_t(iLastNode);
    }
    auto node = std::partition_point(poNodes.begin(), poNodes.end(),
                                     [&](const TNode& n) { return less(n.back(), poItem); });
    return node == poNodes.end() ? poNodes.end() - 1 : node;
}

void TDisplayList::Insert(TDisplayItem* poItem)
{
    bOrderStale = true;
    ++iVersion;
    ++iCount;
    if (poNodes.empty()) {
        poNodes.emplace_back();
        poNodes.back().reserve(2 * kNodeSize);
        poNodes.back().push_back(poItem);
        return;
    }
    auto node = NodeFor(poItem);
    iLastNode = size_t(node - poNodes.begin());
    node->insert(std::lower_bound(node->begin(), node->end(), poItem, TDisplayOrder()), poItem);
    // At 512 entries the node splits into two of 256, each with room to grow again without
    // reallocating.
    if (node->size() >= 2 * kNodeSize) {
        TNode upper(node->begin() + kNodeSize, node->end());
        upper.reserve(2 * kNodeSize);
        node->resize(kNodeSize);
        poNodes.insert(node + 1, std::move(upper));
    }
}

void TDisplayList::Remove(TDisplayItem* poItem)
{
    if (poNodes.empty())
        return;
    auto node = NodeFor(poItem);
    // The order includes the serial, so among equal keys this lands on the entry itself; an
    // unlisted one fails the test below and changes nothing.
    auto it = std::lower_bound(node->begin(), node->end(), poItem, TDisplayOrder());
    if (it == node->end() || *it != poItem)
        return;
    node->erase(it);
    --iCount;
    ++iVersion;
    bOrderStale = true;
    if (node->empty())
        poNodes.erase(node);
}

void TDisplayList::RemoveRowsFrom(uint64_t iRowSerial)
{
    // Nodes are visited in order and only joined to their predecessor, so the result stays sorted.
    // Nodes of 100 and 150 become one of 250; 200 and 100 stay apart. The entries are read here,
    // so they must still exist.
    std::vector<TNode> kept;
    kept.reserve(poNodes.size());
    for (TNode& node : poNodes) {
        std::erase_if(node,
                      [iRowSerial](const TDisplayItem* e) { return e->RowSerial() >= iRowSerial; });
        if (node.empty())
            continue;
        // Fold thin nodes into the one before, so the node index stays short.
        if (!kept.empty() && kept.back().size() + node.size() <= kNodeSize)
            kept.back().insert(kept.back().end(), node.begin(), node.end());
        else
            kept.push_back(std::move(node));
    }
    iCount = 0;
    for (const TNode& node : kept)
        iCount += int(node.size());
    poNodes = std::move(kept);
    // Node positions have shifted, so the remembered one no longer means anything.
    iLastNode = 0;
    ++iVersion;
    bOrderStale = true;
}

void TDisplayList::Clear()
{
    poNodes.clear();
    iLastNode = 0;
    iCount = 0;
    ++iVersion;
    poOrder.clear();
    // The emptied flat copy already matches the empty list.
    bOrderStale = false;
}

const std::vector<TDisplayItem*>& TDisplayList::Ordered() const
{
    if (bOrderStale) {
        poOrder.clear();
        poOrder.reserve(size_t(iCount));
        for (const TNode& n : poNodes)
            poOrder.insert(poOrder.end(), n.begin(), n.end());
        bOrderStale = false;
    }
    return poOrder;
}

int TDisplayList::IndexOf(const TDisplayItem* poItem) const
{
    const auto& order = Ordered();
    auto it = std::lower_bound(order.begin(), order.end(), poItem, TDisplayOrder());
    return (it != order.end() && *it == poItem) ? int(it - order.begin()) : -1;
}

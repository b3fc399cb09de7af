// How a row is placed into the tree: its entry key, its group entries and
// its leaf entry.
#include "DisplayTree.h"

#include "DesignItem.h"
#include "ReportItem.h"

namespace {
constexpr int kGroupIndent = 25;
constexpr int kLeafIndent = 5;
// Many entries go faster in one pass over the list than one by one.
constexpr size_t kBulkDrop = 64;

void AppendDecimal(QString& s, qint64 v)
{
    char16_t digits[24];
    int n = 0;
    const bool bNegative = v < 0;
    quint64 u = bNegative ? quint64(-(v + 1)) + 1 : quint64(v);
    do {
        digits[n++] = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u);
    if (bNegative)
        s += u'-';
    while (n)
        s += QChar(digits[--n]);
}
} // namespace

TSortKey TDisplayTree::LookupSortKey(const QString& sKey)
{
    // Group keys and indexed leaf keys come back at every rebuild.
    if (auto it = oSortKeyCache.constFind(sKey); it != oSortKeyCache.constEnd())
        return it.value();
    if (oSortKeyCache.size() > qsizetype(2 * poEntryList.size() + 4096))
        oSortKeyCache.clear();
    TSortKey oKey = oCollation.SortKey(sKey);
    oSortKeyCache.insert(sKey, oKey);
    return oKey;
}

TDisplayItem* TDisplayTree::NewEntry(const TReportItem* poRow, const QString& sTarget,
                                     const TDesignItem* poDesign, TDisplayItem* poParent,
                                     int iIndent, bool bGroup)
{
    // A reused entry keeps its key buffers; everything else starts anew.
    TDisplayItem& e = poEntryList.emplace_back();
    e.iIndent = iIndent;
    e.poReportItem = poRow;
    e.poDesignItem = poDesign;
    e.sTarget = sTarget;
    e.poParent = poParent;
    e.ForgetState();
    e.bMatchFlag = false;
    e.bHasChildren = bGroup;
    e.iSerial = iNextEntrySerial++;
    e.iRowSerial = poRow->Serial();
    return &e;
}

void TDisplayTree::Place(const QString& sTarget, const TReportItem* poRow,
                         const QList<TDesignItem*>& poDesigns)
{
    const int n = int(poDesigns.size());
    if (poLastGroups.size() != size_t(n))
        poLastGroups.assign(size_t(n), TLastGroup());

    QString sKey;
    int iIndent = 0;
    TDisplayItem* poParent = nullptr;
    for (int k = 0; k < n; ++k) {
        const TDesignItem* d = poDesigns.at(k);
        if (k < n - 1) {
            if (d->IndexPos() < 0)
                continue; // inactive group level
            sKey += poRow->Value(d->IndexPos());
            TLastGroup& last = poLastGroups[size_t(k)];
            // The same key as the last row's finds the same entry: entries
            // made since have later serials, and none has been removed.
            if (last.poEntry && last.sKey == sKey) {
                poParent = last.poEntry;
            } else {
                const TSortKey oKey = LookupSortKey(sKey);
                if (TDisplayItem* poFound = poDisplayList.Find(oKey)) {
                    poParent = poFound;
                } else {
                    TDisplayItem* g = NewEntry(poRow, sTarget, d, poParent, iIndent, true);
                    g->sKey = sKey;
                    g->oSortKey = oKey;
                    poDisplayList.Insert(g);
                    poParentList.append(g);
                    poParent = g;
                }
                last.sKey = sKey;
                last.poEntry = poParent;
            }
            iIndent += kGroupIndent;
            continue;
        }
        // The entry design.
        iIndent += kLeafIndent;
        // Built in a buffer kept from entry to entry: the running-count keys
        // of a rebuild would otherwise cost two allocations each.
        QString& sLeafKey = sScratchKey;
        sLeafKey.resize(0);
        sLeafKey += sKey;
        sLeafKey += u'!';
        AppendDecimal(sLeafKey, k);
        if (d->IndexPos() == -1) {
            // Unique by the running count; such keys never recur, so no cache.
            AppendDecimal(sLeafKey, poDisplayList.Count());
            AppendDecimal(sLeafKey, k);
            oCollation.SortKeyInto(sLeafKey, oScratchSortKey);
        } else {
            sLeafKey += poRow->Value(d->IndexPos());
            oScratchSortKey = LookupSortKey(sLeafKey);
            if (poDisplayList.Find(oScratchSortKey))
                return; // the first row with this value stands for it
        }
        TDisplayItem* e = NewEntry(poRow, sTarget, d, poParent, iIndent, false);
        // The entry takes the buffers; its old ones become the next scratch.
        e->sKey.swap(sScratchKey);
        std::swap(e->oSortKey, oScratchSortKey);
        poDisplayList.Insert(e);
    }
}

void TDisplayTree::DropRowsFrom(uint64_t iRowSerial)
{
    // Group entries too are listed in creation order; drop them from that
    // list while they still exist.
    while (!poParentList.isEmpty() && poParentList.last()->RowSerial() >= iRowSerial)
        poParentList.removeLast();
    // Entries were made in row order, so those of the dropped rows are the
    // newest.
    size_t iDrop = 0;
    while (iDrop < poEntryList.size() &&
           poEntryList.at(poEntryList.size() - 1 - iDrop).RowSerial() >= iRowSerial)
        ++iDrop;
    const bool bBulk = iDrop > kBulkDrop;
    if (bBulk)
        poDisplayList.RemoveRowsFrom(iRowSerial);
    for (; iDrop > 0; --iDrop) {
        if (!bBulk)
            poDisplayList.Remove(&poEntryList.back());
        poEntryList.pop_back();
    }
    poLastGroups.clear();
}

void TDisplayTree::Clear()
{
    poDisplayList.Clear();
    poEntryList.clear();
    poParentList.clear();
    poLastGroups.clear();
}

// Designs and the display tree: how a row is placed, how the tree is rebuilt
// and cleared.
#include "ReportViewUnit.h"

#include "ReportText.h"

namespace {
constexpr int kGroupIndent = 25;
constexpr int kLeafIndent = 5;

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

TDesignItem* TReportView::DesignAddIndex(const QString& sIndex)
{
    auto* poDesign = new TDesignItem;
    poDesign->Index = sIndex;
    poDesign->IndexType = itStandard;
    poDesignList.insert(poDesignList.size() - 1, poDesign);
    return poDesign;
}

void TReportView::DesignAddSearch(const QString& sHeader) { poDesignSearchList.append(sHeader); }

void TReportView::ClearDesigns()
{
    // Entries placed before may still point at these designs until the next
    // rebuild; keep them alive until then instead of leaving them dangling.
    while (poDesignList.size() > 1)
        poRetiredDesignList.emplace_back(poDesignList.takeFirst());
    poDesignSearchList.clear();
}

void TReportView::ApplyDesign()
{
    ReplayFrom(TruncateTree(UINT64_MAX));
    RefreshFilter(true);
}

void TReportView::ProcessRowItem(const QString& sTarget, TReportItem* poReportItem)
{
    // A row placed from outside the rebuild makes the tree differ from one
    // that ApplyDesign would build.
    bTreeFaithful = false;
    PlaceRow(sTarget, poReportItem);
}

void TReportView::ClearDisplayList()
{
    poDisplayList.Clear();
    poClickList.clear();
    poFilterList.clear();
    poSelectedList.clear();
    poItemSelectedList.clear();
    poParentList.clear();
    ActiveItem = nullptr;
    poEntryList.clear();
    poLastGroups.clear();
    poRetiredDesignList.clear();
    bTreeFaithful = poDataList.empty();
    oBuildSnapshot = CurrentSnapshot();
}

int TReportView::HeaderIndexOf(QStringView sName) const
{
    return oCollation.IndexOf(poHeaderList, sName);
}

int TReportView::IndexPosOf(TDesignItem* poDesign)
{
    if (poDesign->iIndexPosHeaderGeneration != iHeaderGeneration ||
        poDesign->sIndexPosFor != poDesign->Index) {
        poDesign->sIndexPosFor = poDesign->Index;
        poDesign->iIndexPosHeaderGeneration = iHeaderGeneration;
        poDesign->IndexPos = HeaderIndexOf(TrimControls(poDesign->Index));
    }
    return poDesign->IndexPos;
}

TSortKey TReportView::LookupSortKey(const QString& sKey)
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

TDisplayItem* TReportView::NewEntry(TReportItem* poRow, const QString& sTarget,
                                    TDesignItem* poDesign, TDisplayItem* poParent, int iIndent,
                                    bool bGroup)
{
    // A reused entry keeps its key buffers; everything else starts anew.
    TDisplayItem& e = poEntryList.emplace_back();
    e.Indent = iIndent;
    e.ReportItem = poRow;
    e.DesignItem = poDesign;
    e.Target = sTarget;
    e.Parent = poParent;
    e.Selected = false;
    e.Collapsed = false;
    e.Hidden = false;
    e.MatchFlag = false;
    e.HasChildren = bGroup;
    e.DropRect.Clear();
    e.SelectRect.Clear();
    e.BoxRect.Clear();
    e.iSerial = iNextEntrySerial++;
    e.iRowSerial = poRow->iSerial;
    return &e;
}

void TReportView::PlaceRow(const QString& sTarget, TReportItem* poRow)
{
    const int n = int(poDesignList.size());
    for (TDesignItem* d : poDesignList)
        IndexPosOf(d);
    if (poLastGroups.size() != size_t(n))
        poLastGroups.assign(size_t(n), TLastGroup());

    QString sKey;
    int iIndent = 0;
    TDisplayItem* poParent = nullptr;
    for (int k = 0; k < n; ++k) {
        TDesignItem* d = poDesignList.at(k);
        if (k < n - 1) {
            if (d->IndexPos < 0)
                continue; // inactive group level
            sKey += poRow->Value(d->IndexPos);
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
        const QString& sValue = poRow->Value(d->IndexPos);
        // Built in a buffer kept from entry to entry: the running-count keys
        // of a rebuild would otherwise cost two allocations each.
        QString& sLeafKey = sScratchKey;
        sLeafKey.resize(0);
        sLeafKey += sKey;
        sLeafKey += u'!';
        AppendDecimal(sLeafKey, k);
        if (d->IndexPos == -1) {
            // Unique by the running count; such keys never recur, so no cache.
            AppendDecimal(sLeafKey, poDisplayList.Count());
            AppendDecimal(sLeafKey, k);
            oCollation.SortKeyInto(sLeafKey, oScratchSortKey);
        } else {
            sLeafKey += sValue;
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

TReportView::TBuildSnapshot TReportView::CurrentSnapshot() const
{
    TBuildSnapshot s;
    for (TDesignItem* d : poDesignList) {
        s.poDesigns.push_back(d);
        s.sIndexes.append(d->Index);
        s.eIndexTypes.push_back(d->IndexType);
    }
    s.iHeaderGeneration = iHeaderGeneration;
    return s;
}

bool TReportView::SnapshotMatches() const
{
    const TBuildSnapshot& s = oBuildSnapshot;
    if (s.iHeaderGeneration != iHeaderGeneration ||
        s.poDesigns.size() != size_t(poDesignList.size()))
        return false;
    for (int i = 0; i < poDesignList.size(); ++i) {
        const TDesignItem* d = poDesignList.at(i);
        if (s.poDesigns[size_t(i)] != d || s.eIndexTypes[size_t(i)] != d->IndexType ||
            s.sIndexes.at(i) != d->Index)
            return false;
    }
    return true;
}

uint64_t TReportView::TruncateTree(uint64_t iFirstChangedSerial)
{
    // A rebuild places the rows in their order, so the entries made by the
    // rows before the first changed one come out exactly as they are now;
    // only the rest is made again. That holds only while the tree is what
    // the current rows, header and designs give.
    if (!bTreeFaithful || !SnapshotMatches()) {
        ClearDisplayList();
        bTreeFaithful = true;
        return 0;
    }
    // Group entries too are listed in creation order; drop them from that
    // list while they still exist.
    while (!poParentList.isEmpty() && poParentList.last()->iRowSerial >= iFirstChangedSerial)
        poParentList.removeLast();
    // Entries were made in row order, so those of the changed rows are the
    // newest; many go faster in one pass over the list than one by one.
    size_t iDrop = 0;
    while (iDrop < poEntryList.size() &&
           poEntryList.at(poEntryList.size() - 1 - iDrop).iRowSerial >= iFirstChangedSerial)
        ++iDrop;
    const bool bBulk = iDrop > 64;
    if (bBulk)
        poDisplayList.RemoveRowsFrom(iFirstChangedSerial);
    for (; iDrop > 0; --iDrop) {
        if (!bBulk)
            poDisplayList.Remove(&poEntryList.back());
        poEntryList.pop_back();
    }
    poLastGroups.clear();
    ForgetEntryState();
    // The filter pass that ends every rebuild visits each entry anyway; it
    // clears the kept entries' flags on the way.
    bForgetStatePending = true;
    poRetiredDesignList.clear();
    return iFirstChangedSerial;
}

void TReportView::ReplayFrom(uint64_t iSerial)
{
    auto it = std::lower_bound(poDataList.begin(), poDataList.end(), iSerial,
                               [](const TDataRow& r, uint64_t s) { return r.poItem->iSerial < s; });
    for (; it != poDataList.end(); ++it)
        PlaceRow(it->sTarget, it->poItem.get());
}

void TReportView::ForgetEntryState()
{
    // What a rebuild loses: selection, collapse states, hidden flags, the
    // active entry and the last layout.
    poClickList.clear();
    poFilterList.clear();
    poSelectedList.clear();
    poItemSelectedList.clear();
    ActiveItem = nullptr;
}

void TReportView::ForgetEntryState(TDisplayItem* e)
{
    e->Selected = false;
    e->Collapsed = false;
    e->Hidden = false;
    e->DropRect.Clear();
    e->SelectRect.Clear();
    e->BoxRect.Clear();
}

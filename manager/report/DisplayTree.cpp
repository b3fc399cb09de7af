// How rows are placed into entries and taken out again.
#include "report/DisplayTree.h"

#include "report/DesignItem.h"
#include "report/ReportText.h"

#include <algorithm>

namespace {
constexpr int kGroupIndent = 25;
constexpr int kLeafIndent = 5;
// Producer lists drop the rows that went once these are many.
constexpr size_t kDeadProducers = 32;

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

// The entry key of a row's entry made by design iDesign: the row's values in
// the group levels in use down to it; for the leaf entry, then "!", the entry
// design's position and, with an index column, the row's value in it.
QString KeyAt(const TReportItem& oRow, int iDesign, const QList<TDesignItem*>& poDesigns)
{
    const int iLast = int(poDesigns.size()) - 1;
    QString sKey;
    for (int k = 0; k <= std::min(iDesign, iLast - 1); ++k)
        if (poDesigns.at(k)->IndexPos() >= 0)
            sKey += oRow.Value(poDesigns.at(k)->IndexPos());
    if (iDesign == iLast) {
        sKey += u'!';
        AppendDecimal(sKey, iLast);
        if (poDesigns.at(iLast)->IndexPos() >= 0)
            sKey += oRow.Value(poDesigns.at(iLast)->IndexPos());
    }
    return sKey;
}

// What makes a leaf entry without an index column the same row: its target,
// compared as the rows of a target are found, and all its values.
size_t IdentityHash(const TReportItem& oRow)
{
    // FNV-1a over the code units, the target's folded, each value ended by
    // a mark that no code unit equals.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint32_t u) { h = (h ^ u) * 1099511628211ull; };
    for (qsizetype i = 0; i < oRow.sRows.size(); ++i) {
        for (const QChar c : oRow.sRows.at(i))
            mix(i == 0 && c >= u'a' && c <= u'z' ? c.unicode() - 32u : c.unicode());
        mix(0x10000);
    }
    return size_t(h);
}

bool SameRow(const TReportItem& a, const TReportItem& b)
{
    if (a.sRows.size() != b.sRows.size())
        return false;
    for (qsizetype i = 0; i < a.sRows.size(); ++i)
        if (i == 0 ? !EqualIgnoringAsciiCase(a.sRows.at(0), b.sRows.at(0))
                   : a.sRows.at(i) != b.sRows.at(i))
            return false;
    return true;
}

bool HidesBelow(const TDisplayItem* poParent)
{
    return poParent && (poParent->Collapsed() || poParent->Hidden());
}
} // namespace

void TDisplayTree::ResetProducers(TDisplayItem& e)
{
    // Empty, keeping the list's buffer for the next use.
    if (!e.poProducers)
        return;
    e.poProducers->oList.clear();
    e.poProducers->iFirstLive = 0;
    e.poProducers->iLive = 0;
}

const TDisplayTree::TKeyRef& TDisplayTree::LookupKey(const QString& sKey)
{
    // The rows of a group come one after the other with the same leaf key.
    if (sKey == oLastKey.sKey && !oLastKey.sKey.isNull())
        return oLastKey;
    if (auto it = oSortKeyCache.constFind(sKey); it != oSortKeyCache.constEnd()) {
        oLastKey = {it.key(), it.value()};
        return oLastKey;
    }
    if (oSortKeyCache.size() > qsizetype(2 * poEntryList.Size() + 4096))
        oSortKeyCache.clear();
    TSortKey oKey = oCollation.SortKey(sKey);
    oSortKeyCache.insert(sKey, oKey);
    oLastKey = {sKey, oKey};
    return oLastKey;
}

TDisplayItem* TDisplayTree::NewEntry(TPlacedRow& oRow, const TDesignItem* poDesign,
                                     TDisplayItem* poParent, int iIndent, bool bGroup, int iStep)
{
    // A reused entry keeps its buffers; everything else starts anew.
    TDisplayItem& e = poEntryList.Take();
    e.iIndent = iIndent;
    e.poReportItem = &oRow.oItem;
    e.poDesignItem = poDesign;
    e.sTarget = oRow.sTarget;
    e.poParent = poParent;
    e.ForgetState();
    // Under a closed group entry a new entry stays out of sight too.
    e.bHidden = HidesBelow(poParent);
    e.bMatchFlag = false;
    e.bHasChildren = bGroup;
    e.bFindable = false;
    e.bPasses = false;
    e.bPending = false;
    e.bShown = false;
    e.bOrphan = false;
    e.bRemaking = false;
    e.iRowSerial = oRow.oItem.Serial();
    e.iStep = iStep;
    e.iPassCount = 0;
    ResetProducers(e);
    e.poNode = nullptr;
    if (!bGroup)
        MarkPending(&e);
    return &e;
}

void TDisplayTree::MarkPending(TDisplayItem* e)
{
    if (e->bPending)
        return;
    e->bPending = true;
    poPending.push_back(e);
}

void TDisplayTree::AddProducer(TDisplayItem* e, TPlacedRow& oRow, int iStep, int iDesign)
{
    if (!e->poProducers)
        e->poProducers = std::make_unique<TDisplayItem::TProducers>();
    TDisplayItem::TProducers& p = *e->poProducers;
    if (p.iLive == 0) {
        p.oList.clear();
        p.iFirstLive = 0;
    }
    // Rows arrive in order, so the list stays sorted.
    p.oList.push_back({oRow.oItem.Serial(), &oRow, iStep, iDesign});
    ++p.iLive;
}

void TDisplayTree::MarkGone(TDisplayItem* e, const TPlacedRow& oRow)
{
    TDisplayItem::TProducers& p = *e->poProducers;
    const uint64_t iSerial = oRow.oItem.Serial();
    auto it = std::lower_bound(p.oList.begin(), p.oList.end(), iSerial,
                               [](const auto& r, uint64_t s) { return r.iSerial < s; });
    // One row may find the same entry at two levels.
    for (; it != p.oList.end() && it->iSerial == iSerial; ++it) {
        if (it->poRow) {
            it->poRow = nullptr;
            --p.iLive;
        }
    }
}

void TDisplayTree::AddPassCount(TDisplayItem* poFrom, int iDelta)
{
    for (TDisplayItem* p = poFrom; p; p = p->poParent) {
        const bool bWas = p->iPassCount > 0;
        p->iPassCount += iDelta;
        if (bWas != (p->iPassCount > 0))
            RefreshShown(p);
    }
}

bool TDisplayTree::UpdateMatch(TDisplayItem* e)
{
    // A group entry is matched by a passing leaf entry below it, hidden or
    // not; a leaf entry only while it is not hidden itself.
    if (e->bHasChildren) {
        e->bMatchFlag = e->iPassCount > 0;
        return !e->bHidden && e->bMatchFlag;
    }
    e->bMatchFlag = e->bPasses && !e->bHidden;
    return e->bMatchFlag;
}

void TDisplayTree::RefreshShown(TDisplayItem* e) { poDisplayList.SetShown(e, UpdateMatch(e)); }

void TDisplayTree::SetPasses(TDisplayItem* poLeaf, bool bPasses)
{
    poLeaf->bPending = false;
    if (poLeaf->bPasses != bPasses) {
        poLeaf->bPasses = bPasses;
        AddPassCount(poLeaf->poParent, bPasses ? 1 : -1);
    }
    RefreshShown(poLeaf);
}

void TDisplayTree::Withdraw(TDisplayItem* poLeaf)
{
    if (poLeaf->bPasses) {
        poLeaf->bPasses = false;
        AddPassCount(poLeaf->poParent, -1);
    }
    RefreshShown(poLeaf);
}

std::vector<TDisplayItem*> TDisplayTree::TakePending() { return std::exchange(poPending, {}); }

void TDisplayTree::SetParent(TDisplayItem* e, TDisplayItem* poParent)
{
    if (e->poParent == poParent)
        return;
    if (e->iPassCount > 0) {
        AddPassCount(e->poParent, -e->iPassCount);
        AddPassCount(poParent, e->iPassCount);
    }
    e->poParent = poParent;
    e->bHidden = HidesBelow(poParent);
    RefreshShown(e);
}

void TDisplayTree::MakeBy(TDisplayItem* e, TPlacedRow& oRow, int iStep, const TDesignItem* poDesign,
                          const TKeyRef& oKey)
{
    // Its place among equal keys changes with its maker: filed again.
    const bool bLeaf = !e->bHasChildren;
    if (bLeaf)
        Withdraw(e); // it passed or not by its old row
    poDisplayList.Remove(e);
    e->bOrphan = false;
    e->poReportItem = &oRow.oItem;
    e->sTarget = oRow.sTarget;
    e->poDesignItem = poDesign;
    e->sKey = oKey.sKey;
    e->oSortKey = oKey.oSortKey;
    e->iRowSerial = oRow.oItem.Serial();
    e->iStep = iStep;
    e->iIndent = kGroupIndent * iStep + (bLeaf ? kLeafIndent : 0);
    SetParent(e, iStep > 0 ? oRow.poChain[iStep - 1] : nullptr);
    if (bLeaf)
        MarkPending(e);
    poDisplayList.Insert(e);
}

void TDisplayTree::Place(TPlacedRow& oRow, const QList<TDesignItem*>& poDesigns)
{
    const int n = int(poDesigns.size());
    if (poLastGroups.size() != size_t(n))
        poLastGroups.assign(size_t(n), TLastGroup());
    oRow.poChain.clear();

    QString sKey;
    int iIndent = 0;
    TDisplayItem* poParent = nullptr;
    for (int k = 0; k < n - 1; ++k) {
        const TDesignItem* d = poDesigns.at(k);
        if (d->IndexPos() < 0)
            continue; // inactive group level
        sKey += oRow.oItem.Value(d->IndexPos());
        const int iStep = int(oRow.poChain.size());
        TLastGroup& last = poLastGroups[size_t(k)];
        TDisplayItem* g = nullptr;
        if (last.poEntry && last.sKey == sKey) {
            g = last.poEntry;
        } else {
            const TKeyRef& key = LookupKey(sKey);
            g = poDisplayList.Find(key.oSortKey, true);
            if (!g) {
                g = NewEntry(oRow, d, poParent, iIndent, true, iStep);
                g->sKey = key.sKey;
                g->oSortKey = key.oSortKey;
                g->bFindable = true;
                poDisplayList.Insert(g);
                poParentList.append(g);
            }
            last.sKey = sKey;
            last.poEntry = g;
        }
        if (g->bOrphan)
            MakeBy(g, oRow, iStep, d, LookupKey(sKey));
        AddProducer(g, oRow, iStep, k);
        oRow.poChain.append(g);
        poParent = g;
        iIndent += kGroupIndent;
    }

    // The entry design.
    const int k = n - 1;
    const TDesignItem* d = poDesigns.at(k);
    const int iStep = int(oRow.poChain.size());
    iIndent += kLeafIndent;
    QString& sLeafKey = sScratchKey;
    sLeafKey.resize(0);
    sLeafKey += sKey;
    sLeafKey += u'!';
    AppendDecimal(sLeafKey, k);
    TDisplayItem* e = nullptr;
    if (d->IndexPos() >= 0) {
        sLeafKey += oRow.oItem.Value(d->IndexPos());
        const TKeyRef& key = LookupKey(sLeafKey);
        e = poDisplayList.Find(key.oSortKey, false);
        if (e) {
            // The first row with this value stands for it.
            if (e->bOrphan)
                MakeBy(e, oRow, iStep, d, key);
        } else {
            e = NewEntry(oRow, d, poParent, iIndent, false, iStep);
            e->sKey = key.sKey;
            e->oSortKey = key.oSortKey;
            e->bFindable = true;
            poDisplayList.Insert(e);
        }
        AddProducer(e, oRow, iStep, k);
    } else {
        const TKeyRef& key = LookupKey(sLeafKey);
        if (TDisplayItem* poSame = TakeOrphanLeaf(oRow.oItem)) {
            e = poSame;
            MakeBy(e, oRow, iStep, d, key);
        }
        if (!e) {
            e = NewEntry(oRow, d, poParent, iIndent, false, iStep);
            e->sKey = key.sKey;
            e->oSortKey = key.oSortKey;
            poDisplayList.Insert(e);
        }
    }
    oRow.poChain.append(e);
}

void TDisplayTree::Remake(TDisplayItem* e, const QList<TDesignItem*>& poDesigns)
{
    TDisplayItem::TProducers& p = *e->poProducers;
    while (p.iFirstLive < p.oList.size() && !p.oList[p.iFirstLive].poRow)
        ++p.iFirstLive;
    if (p.iLive == 0) {
        e->bOrphan = true;
        if (!e->bHasChildren)
            Withdraw(e);
        poOrphans.push_back(e);
        return;
    }
    const TDisplayItem::TProducer m = p.oList[p.iFirstLive];
    if (m.iSerial != e->iRowSerial || m.iStep != e->iStep)
        MakeBy(e, *m.poRow, m.iStep, poDesigns.at(m.iDesign),
               LookupKey(KeyAt(m.poRow->oItem, m.iDesign, poDesigns)));
    const size_t iDead = p.oList.size() - p.iLive;
    if (iDead > kDeadProducers && iDead > p.iLive) {
        std::erase_if(p.oList, [](const auto& r) { return r.poRow == nullptr; });
        p.iFirstLive = 0;
    }
}

void TDisplayTree::Unplace(const std::vector<TPlacedRow*>& poRows,
                           const QList<TDesignItem*>& poDesigns)
{
    poLastGroups.clear();
    std::vector<TDisplayItem*> poRemake;
    for (TPlacedRow* r : poRows) {
        for (TDisplayItem* e : std::as_const(r->poChain)) {
            if (!e->bFindable) {
                // The row's own leaf entry: out of the list until a row with
                // the same values takes it over.
                Withdraw(e);
                poDisplayList.Remove(e);
                e->bOrphan = true;
                poOrphans.push_back(e);
                oOrphanLeaves.push_back({IdentityHash(r->oItem), oOrphanLeaves.size(), e});
                continue;
            }
            MarkGone(e, *r);
            if (!e->bRemaking) {
                e->bRemaking = true;
                poRemake.push_back(e);
            }
        }
        r->poChain.clear();
    }
    for (TDisplayItem* e : poRemake) {
        e->bRemaking = false;
        Remake(e, poDesigns);
    }
    std::sort(oOrphanLeaves.begin(), oOrphanLeaves.end(), [](const auto& a, const auto& b) {
        return a.iHash != b.iHash ? a.iHash < b.iHash : a.iOrder < b.iOrder;
    });
}

TDisplayItem* TDisplayTree::TakeOrphanLeaf(const TReportItem& oRow)
{
    if (oOrphanLeaves.empty())
        return nullptr;
    const size_t h = IdentityHash(oRow);
    auto it = std::lower_bound(oOrphanLeaves.begin(), oOrphanLeaves.end(), h,
                               [](const TOrphanLeaf& o, size_t v) { return o.iHash < v; });
    // The first of equal rows takes the first of their entries. The orphan's
    // row is still there: rows go when the change ends.
    for (; it != oOrphanLeaves.end() && it->iHash == h; ++it)
        if (it->poEntry->bOrphan && SameRow(*it->poEntry->poReportItem, oRow))
            return it->poEntry;
    return nullptr;
}

void TDisplayTree::Release(TDisplayItem* e)
{
    e->bPending = false;
    e->bShown = false;
    e->bOrphan = false;
    e->bRemaking = false;
    e->poNode = nullptr;
    ResetProducers(*e);
    poEntryList.Give(e);
}

void TDisplayTree::EndChange(const std::function<void(TDisplayItem*)>& fGone)
{
    poLastGroups.clear();
    std::vector<TDisplayItem*> poGone;
    bool bGroups = false;
    for (TDisplayItem* e : poOrphans) {
        if (!e->bOrphan)
            continue; // taken over
        e->bOrphan = false;
        poDisplayList.Remove(e);
        poGone.push_back(e);
        if (e->bHasChildren) {
            e->bRemaking = true; // marks it for the removal below
            bGroups = true;
        }
    }
    if (bGroups)
        poParentList.removeIf([](const TDisplayItem* g) { return g->bRemaking; });
    for (TDisplayItem* e : poGone) {
        fGone(e);
        Release(e);
    }
    poOrphans.clear();
    oOrphanLeaves.clear();
}

void TDisplayTree::Clear()
{
    poDisplayList.Clear();
    poEntryList.Clear();
    poParentList.clear();
    poPending.clear();
    poOrphans.clear();
    oOrphanLeaves.clear();
    poLastGroups.clear();
}

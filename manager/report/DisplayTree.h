#pragma once

#include "report/DisplayList.h"
#include "report/EntryStore.h"
#include "report/KeyCollation.h"
#include "report/ReportItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <cstdint>
#include <functional>
#include <vector>

class TDesignItem;

// A stored row as the tree sees it: its target, its values, and the entries
// its placement went through, one per group level in use and the leaf entry
// last (empty while the row is not placed).
struct TPlacedRow {
    TPlacedRow(const QString& sTarget, QStringList&& oValues, uint64_t iSerial)
        : sTarget(sTarget), oItem(std::move(oValues), iSerial)
    {
    }
    QString sTarget;
    TReportItem oItem;
    QVarLengthArray<TDisplayItem*, 2> poChain;
};

// The entries of the report, made by placing rows in their arrival order by
// the designs. The tree is always what placing all its rows again, in order,
// would make; it gets there without doing so:
// - A group entry or a leaf entry with an index column is found by its key;
//   every row that found or made it is noted on it, and the first of them
//   that is still there is its maker (the row it stands for, its target,
//   indent, parent and place among equal keys).
// - A leaf entry without an index column stands for its own row only, and
//   entries with equal keys stand in the order of their rows' arrival, so no
//   entry's key depends on the rows before it.
// So taking a target's rows out touches only their entries: an entry whose
// maker goes takes the next row that found it as maker, and an entry that no
// row is left for becomes an orphan. A row placed before the change ends
// takes over the orphan that stands for the same row, state and all (a key
// found again, or, for a leaf entry without an index column, the same
// values); the other orphans go when the change ends.
class TDisplayTree {
public:
    explicit TDisplayTree(const TKeyCollation& oCollation) : oCollation(oCollation) {}

    const TDisplayList& List() const { return poDisplayList; }
    // Every group entry.
    const QList<TDisplayItem*>& Parents() const { return poParentList; }

    // Places one row. The designs are the group levels, then the entry
    // design; their IndexPos must be what it was for every row placed.
    void Place(TPlacedRow& oRow, const QList<TDesignItem*>& poDesigns);
    // Takes the rows out. They must stay alive until EndChange.
    void Unplace(const std::vector<TPlacedRow*>& poRows, const QList<TDesignItem*>& poDesigns);
    // Ends a change: the orphans that no row took over go, each given to
    // fGone before it can be used again.
    void EndChange(const std::function<void(TDisplayItem*)>& fGone);
    void Clear();

    // The filter's part. A leaf entry passes or not as a filter pass found;
    // a group entry is matched while a passing leaf entry is below it.
    // Leaf entries made or changed since the last pass are pending: they
    // neither pass nor show until a pass looks at them.
    std::vector<TDisplayItem*> TakePending();
    void SetPasses(TDisplayItem* poLeaf, bool bPasses);
    // Shown follows from hidden and matched; also after Hidden changed.
    void RefreshShown(TDisplayItem* e);
    // Sets the entry's MatchFlag from its pass or count; whether it shows.
    static bool UpdateMatch(TDisplayItem* e);
    // A pass over every entry: fPasses(leaf entry, its position) decides
    // whether a leaf entry passes; the counts, match and shown flags follow.
    template <class F>
    void PassAll(F&& fPasses);

private:
    struct TKeyRef {
        QString sKey;
        TSortKey oSortKey;
    };
    // The key's text, shared, and its sort key; valid until the next lookup.
    const TKeyRef& LookupKey(const QString& sKey);
    TDisplayItem* NewEntry(TPlacedRow& oRow, const TDesignItem* poDesign, TDisplayItem* poParent,
                           int iIndent, bool bGroup, int iStep);
    void MakeBy(TDisplayItem* e, TPlacedRow& oRow, int iStep, const TDesignItem* poDesign,
                const TKeyRef& oKey);
    void SetParent(TDisplayItem* e, TDisplayItem* poParent);
    static void ResetProducers(TDisplayItem& e);
    void AddProducer(TDisplayItem* e, TPlacedRow& oRow, int iStep, int iDesign);
    void MarkGone(TDisplayItem* e, const TPlacedRow& oRow);
    void Remake(TDisplayItem* e, const QList<TDesignItem*>& poDesigns);
    void Withdraw(TDisplayItem* poLeaf);
    TDisplayItem* TakeOrphanLeaf(const TReportItem& oRow);
    void AddPassCount(TDisplayItem* poFrom, int iDelta);
    void MarkPending(TDisplayItem* e);
    void Release(TDisplayItem* e);

    const TKeyCollation& oCollation;
    TDisplayList poDisplayList;
    TEntryStore poEntryList; // owns every entry
    QList<TDisplayItem*> poParentList;
    std::vector<TDisplayItem*> poPending;
    // Entries of the change under way that no row stands for, and the leaf
    // entries without an index column among them by their rows' values.
    std::vector<TDisplayItem*> poOrphans;
    struct TOrphanLeaf {
        size_t iHash;
        size_t iOrder;
        TDisplayItem* poEntry;
    };
    std::vector<TOrphanLeaf> oOrphanLeaves; // by the hash of their rows, in row order
    // The group entry each level found or made for the last row placed: rows
    // of one target come together and mostly share their groups.
    struct TLastGroup {
        QString sKey;
        TDisplayItem* poEntry = nullptr;
    };
    std::vector<TLastGroup> poLastGroups;
    QString sScratchKey;
    QHash<QString, TSortKey> oSortKeyCache; // keys come back for row after row
    TKeyRef oLastKey;
};

template <class F>
void TDisplayTree::PassAll(F&& fPasses)
{
    poPending.clear();
    for (TDisplayItem* g : std::as_const(poParentList))
        g->iPassCount = 0;
    poDisplayList.ShowAll(
        [&fPasses](TDisplayItem* e, size_t i) {
            if (e->bHasChildren)
                return false;
            // Written only when they change: most entries keep their flags,
            // and a line left clean need not go back to memory.
            const bool bPasses = fPasses(e, i);
            if (e->bPending || e->bPasses != bPasses) {
                e->bPending = false;
                e->bPasses = bPasses;
            }
            if (bPasses)
                for (TDisplayItem* p = e->poParent; p; p = p->poParent)
                    ++p->iPassCount;
            const bool bMatch = bPasses && !e->bHidden;
            if (e->bMatchFlag != bMatch)
                e->bMatchFlag = bMatch;
            return bMatch;
        },
        poParentList, UpdateMatch);
}

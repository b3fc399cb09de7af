// Ticking and collapsing entries, and the selection the screens read.
#include "report/ReportModelUnit.h"

#include <QSet>

#include <stdexcept>

namespace {

const char* const kSelectionOutOfRange = "TReportModel::GetSelection: index out of range";

// The selection list with its membership in a hash set, so that ticking a
// group of many entries costs one pass. Within one toggle entries are either
// only added or only removed; removals are applied together at the end,
// keeping the order of what remains.
class TSelectionBatch {
public:
    explicit TSelectionBatch(QList<TDisplayItem*>& poItemSelected)
        : poItemSelected(poItemSelected), oIn(poItemSelected.begin(), poItemSelected.end())
    {
    }
    ~TSelectionBatch()
    {
        if (bRemoved)
            poItemSelected.removeIf([this](TDisplayItem* p) { return !oIn.contains(p); });
    }

    // Only leaf entries are the selection; a ticked group entry is not.
    void Update(TDisplayItem* f)
    {
        if (!f->Selected())
            bRemoved |= oIn.remove(f);
        else if (!f->HasChildren() && !oIn.contains(f)) {
            oIn.insert(f);
            poItemSelected.append(f);
        }
    }

private:
    QList<TDisplayItem*>& poItemSelected;
    QSet<TDisplayItem*> oIn;
    bool bRemoved = false;
};

} // namespace

TDisplayItem* TReportModel::GetSelection(int iSpot) const
{
    if (iSpot < 0 || iSpot >= poItemSelectedList.size())
        throw std::out_of_range(kSelectionOutOfRange);
    return poItemSelectedList.at(iSpot);
}

void TReportModel::ToggleSelection(TDisplayItem* e)
{
    e->bSelected = !e->bSelected;
    if (!e->bSelected)
        for (TDisplayItem* p = e->poParent; p; p = p->poParent)
            p->bSelected = false;
    TSelectionBatch oBatch(poItemSelectedList);
    oBatch.Update(e);
    const TDisplayList& oList = DisplayList();
    auto it = oList.Locate(e);
    if (it == oList.end())
        return;
    for (++it; it != oList.end() && (*it)->iIndent > e->iIndent; ++it) {
        TDisplayItem* f = *it;
        if (e->bSelected) {
            // Only what is shown and passes the search, or a group entry
            // with such an entry below it.
            if (f->bMatchFlag) {
                f->bSelected = true;
                oBatch.Update(f);
            }
        } else {
            f->bSelected = false;
            oBatch.Update(f);
        }
    }
}

void TReportModel::SelectLeaves(const std::function<bool(const TDisplayItem*)>& fWanted)
{
    poItemSelectedList.clear();
    for (TDisplayItem* e : DisplayList()) {
        e->bSelected = !e->bHasChildren && e->bMatchFlag && fWanted(e);
        if (e->bSelected)
            poItemSelectedList.append(e);
    }
}

void TReportModel::SetCollapsed(TDisplayItem* g, bool bCollapsed)
{
    g->bCollapsed = bCollapsed;
    bool c = false;
    const TDisplayList& oList = DisplayList();
    auto it = oList.Locate(g);
    if (it != oList.end()) {
        for (++it; it != oList.end() && (*it)->iIndent > g->iIndent; ++it) {
            TDisplayItem* f = *it;
            if (g->bCollapsed) {
                f->bHidden = true;
            } else if (f->bHasChildren) {
                f->bHidden = false;
                c = f->bCollapsed;
            } else {
                f->bHidden = c;
            }
            oTree.RefreshShown(f);
        }
    }
    RefreshFilter(false);
}

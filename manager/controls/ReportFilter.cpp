// The search: which entries are shown, and in which order.
#include "ReportModelUnit.h"

#include "WildcardMatch.h"

#include <algorithm>
#include <utility>

void TReportModel::Search(const QString& SearchText)
{
    FSearch = SearchText;
    RefreshFilter(true);
}

void TReportModel::RefreshFilter(bool /*bCheckSearch*/)
{
    // Every pass applies the pattern; the argument is kept for the callers.
    for (TDisplayItem* g : ParentList())
        g->bMatchFlag = false;

    // Search columns by header position; a name added twice counts once.
    std::vector<int> iSearchColumns;
    for (int c = 0; c < poHeaderList.size(); ++c)
        if (oCollation.IndexOf(poDesignSearchList, poHeaderList.at(c)) >= 0)
            iSearchColumns.push_back(c);
    const bool bNoSearchColumns = poDesignSearchList.isEmpty();
    // A pattern of asterisks only (the empty search box) matches every value,
    // so the values need not be read.
    const bool bMatchesAll =
        std::all_of(FSearch.begin(), FSearch.end(), [](QChar c) { return c == u'*'; });
    const bool bReadValues = !bNoSearchColumns && !bMatchesAll && !iSearchColumns.empty();
    if (bReadValues)
        oSearchText.Update(DisplayList(), iHeaderGeneration, iSearchColumns);
    const bool bForget = std::exchange(bForgetStatePending, false);
    const size_t m = iSearchColumns.size();

    // Bottom up: every leaf entry comes after its group entries, so a group
    // entry's flag is final when the walk reaches it.
    const auto& order = DisplayList().Ordered();
    poFilterList.resize(qsizetype(order.size()));
    TDisplayItem** poShown = poFilterList.data();
    qsizetype iShown = 0;
    for (size_t i = order.size(); i-- > 0;) {
        TDisplayItem* e = order[i];
        if (bForget)
            e->ForgetState();
        if (e->bHasChildren) {
            if (!e->bHidden && e->bMatchFlag)
                poShown[iShown++] = e;
            continue;
        }
        bool bPasses = bNoSearchColumns || (bMatchesAll && !iSearchColumns.empty());
        e->bMatchFlag = false;
        if (bReadValues) {
            for (size_t j = 0; j < m; ++j) {
                if (WildcardMatch(FSearch, oSearchText.Value(i, j))) {
                    bPasses = true;
                    break;
                }
            }
        }
        if (!bPasses)
            continue;
        if (!e->bHidden) {
            poShown[iShown++] = e;
            e->bMatchFlag = true;
        }
        if (e->poParent && !e->poParent->bMatchFlag)
            for (TDisplayItem* p = e->poParent; p; p = p->poParent)
                p->bMatchFlag = true;
    }

    poFilterList.resize(iShown);
}

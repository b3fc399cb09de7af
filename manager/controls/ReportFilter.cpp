// The search: which entries are shown, and in which order.
#include "ReportViewUnit.h"

#include "WildcardMatch.h"

#include <QVarLengthArray>

#include <algorithm>
#include <utility>

void TReportView::Search(const QString& SearchText)
{
    FSearch = SearchText;
    RefreshFilter(true);
}

void TReportView::RefreshFilter(bool /*bCheckSearch*/)
{
    // Every pass applies the pattern; the argument is kept for the callers.
    for (TDisplayItem* g : poParentList)
        g->MatchFlag = false;

    // Search columns by header position; a name added twice counts once.
    QVarLengthArray<int, 16> iSearchColumns;
    for (int c = 0; c < poHeaderList.size(); ++c)
        if (oCollation.IndexOf(poDesignSearchList, poHeaderList.at(c)) >= 0)
            iSearchColumns.append(c);
    const bool bNoSearchColumns = poDesignSearchList.isEmpty();
    // A pattern of asterisks only (the empty search box) matches every value,
    // so the values need not be read.
    const bool bMatchesAll = std::all_of(FSearch.begin(), FSearch.end(), [](QChar c) { return c == u'*'; });
    const bool bForget = std::exchange(bForgetStatePending, false);

    poFilterList.clear();
    poFilterList.reserve(poDisplayList.Count());
    // Bottom up: every leaf entry comes after its group entries, so a group
    // entry's flag is final when the walk reaches it.
    for (auto it = poDisplayList.rbegin(); it != poDisplayList.rend(); ++it) {
        TDisplayItem* e = *it;
        if (bForget)
            ForgetEntryState(e);
        if (e->HasChildren) {
            if (!e->Hidden && e->MatchFlag)
                poFilterList.append(e);
            continue;
        }
        bool bPasses = bNoSearchColumns || (bMatchesAll && !iSearchColumns.isEmpty());
        e->MatchFlag = false;
        if (!bPasses) {
            for (int c : iSearchColumns) {
                if (WildcardMatch(FSearch, e->ReportItem->Value(c))) {
                    bPasses = true;
                    break;
                }
            }
        }
        if (!bPasses)
            continue;
        if (!e->Hidden) {
            poFilterList.append(e);
            e->MatchFlag = true;
        }
        if (e->Parent && !e->Parent->MatchFlag)
            for (TDisplayItem* p = e->Parent; p; p = p->Parent)
                p->MatchFlag = true;
    }

    UpdateScrollRange();
    update();
}

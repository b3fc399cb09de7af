// The search: which entries are shown, and in which order.
#include "ReportViewUnit.h"

#include "WildcardMatch.h"

#include <algorithm>
#include <utility>

void TReportView::Search(const QString& SearchText)
{
    FSearch = SearchText;
    RefreshFilter(true);
}

void TReportView::UpdateSearchText(const std::vector<int>& iColumns)
{
    TSearchText& t = oSearchText;
    if (t.iListVersion == poDisplayList.Version() && t.iHeaderGeneration == iHeaderGeneration &&
        t.iColumns == iColumns)
        return;
    const auto& order = poDisplayList.Ordered();
    t.iListVersion = poDisplayList.Version();
    t.iHeaderGeneration = iHeaderGeneration;
    t.iColumns = iColumns;
    t.sText.clear();
    t.iStarts.clear();
    t.iStarts.reserve(order.size() * iColumns.size() + 1);
    for (const TDisplayItem* e : order) {
        for (int c : iColumns) {
            t.iStarts.push_back(qsizetype(t.sText.size()));
            if (e->HasChildren)
                continue; // group entries are never tested
            const QString& v = e->ReportItem->Value(c);
            t.sText.insert(t.sText.end(), v.utf16(), v.utf16() + v.size());
        }
    }
    t.iStarts.push_back(qsizetype(t.sText.size()));
}

void TReportView::RefreshFilter(bool /*bCheckSearch*/)
{
    // Every pass applies the pattern; the argument is kept for the callers.
    for (TDisplayItem* g : poParentList)
        g->MatchFlag = false;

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
        UpdateSearchText(iSearchColumns);
    const bool bForget = std::exchange(bForgetStatePending, false);
    const size_t m = iSearchColumns.size();
    const char16_t* sText = oSearchText.sText.data();
    const qsizetype* iStarts = oSearchText.iStarts.data();

    // Bottom up: every leaf entry comes after its group entries, so a group
    // entry's flag is final when the walk reaches it.
    const auto& order = poDisplayList.Ordered();
    poFilterList.resize(qsizetype(order.size()));
    TDisplayItem** poShown = poFilterList.data();
    qsizetype iShown = 0;
    for (size_t i = order.size(); i-- > 0;) {
        TDisplayItem* e = order[i];
        if (bForget)
            ForgetEntryState(e);
        if (e->HasChildren) {
            if (!e->Hidden && e->MatchFlag)
                poShown[iShown++] = e;
            continue;
        }
        bool bPasses = bNoSearchColumns || (bMatchesAll && !iSearchColumns.empty());
        e->MatchFlag = false;
        if (bReadValues) {
            for (size_t j = 0; j < m; ++j) {
                const qsizetype b = iStarts[i * m + j];
                const QStringView value(sText + b, iStarts[i * m + j + 1] - b);
                if (WildcardMatch(FSearch, value)) {
                    bPasses = true;
                    break;
                }
            }
        }
        if (!bPasses)
            continue;
        if (!e->Hidden) {
            poShown[iShown++] = e;
            e->MatchFlag = true;
        }
        if (e->Parent && !e->Parent->MatchFlag)
            for (TDisplayItem* p = e->Parent; p; p = p->Parent)
                p->MatchFlag = true;
    }

    poFilterList.resize(iShown);

    UpdateScrollRange();
    update();
}

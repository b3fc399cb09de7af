// The search: which entries are shown. A leaf entry passes when one of its
// search-column values matches the pattern; a group entry is matched while a
// passing leaf entry is below it; an entry is shown when it is matched and
// not hidden. A pass looks at every entry only when the pattern, the search
// columns or the header changed (or the entries were made anew); otherwise
// at the leaf entries made or changed since the last one.
#include "report/ReportModelUnit.h"

#include "report/WildcardMatch.h"

#include <algorithm>
#include <utility>

void TReportModel::Search(const QString& SearchText)
{
    FSearch = SearchText;
    RefreshFilter(true);
}

TReportModel::TFilterBasis TReportModel::CurrentFilterBasis() const
{
    TFilterBasis b;
    b.sPattern = FSearch;
    // Search columns by header position; a name added twice counts once.
    for (int c = 0; c < poHeaderList.size(); ++c)
        if (oCollation.IndexOf(poDesignSearchList, poHeaderList.at(c)) >= 0)
            b.iSearchColumns.push_back(c);
    b.bNoSearchColumns = poDesignSearchList.isEmpty();
    b.iHeaderGeneration = iHeaderGeneration;
    return b;
}

namespace {
// A pattern of asterisks only (the empty search box) matches every value, so
// the values need not be read.
bool MatchesAll(const QString& sPattern)
{
    return std::all_of(sPattern.begin(), sPattern.end(), [](QChar c) { return c == u'*'; });
}

// Every character of the pattern but "*" stands for one of the text, so a
// shorter value cannot match: a process id is not read against "*mon-07*",
// nor an empty owner against anything.
qsizetype LeastLength(const QString& sPattern) { return sPattern.size() - sPattern.count(u'*'); }
} // namespace

bool TReportModel::Passes(const TDisplayItem* e, const TFilterBasis& b) const
{
    if (b.bNoSearchColumns)
        return true;
    if (b.iSearchColumns.empty())
        return false;
    if (MatchesAll(b.sPattern))
        return true;
    const qsizetype iLeast = LeastLength(b.sPattern);
    for (int c : b.iSearchColumns) {
        const QString& sValue = e->ReportItem()->Value(c);
        if (sValue.size() >= iLeast && WildcardMatch(b.sPattern, sValue))
            return true;
    }
    return false;
}

void TReportModel::RefreshFilter(bool /*bCheckSearch*/)
{
    // Every pass applies the pattern; the argument is kept for the callers.
    const TFilterBasis oBasis = CurrentFilterBasis();
    if (bForgetStatePending || !oFilterBasis || *oFilterBasis != oBasis) {
        FullFilterPass(oBasis);
        return;
    }
    for (TDisplayItem* e : oTree.TakePending())
        if (e->bPending)
            oTree.SetPasses(e, Passes(e, oBasis));
}

void TReportModel::FullFilterPass(const TFilterBasis& oBasis)
{
    const bool bForget = std::exchange(bForgetStatePending, false);
    const std::vector<int>& iColumns = oBasis.iSearchColumns;
    const bool bPassAll =
        oBasis.bNoSearchColumns || (!iColumns.empty() && MatchesAll(oBasis.sPattern));
    const bool bReadValues = !bPassAll && !iColumns.empty();
    if (bReadValues)
        oSearchText.Update(DisplayList(), iHeaderGeneration, iColumns);
    const size_t m = iColumns.size();
    const qsizetype iLeast = LeastLength(oBasis.sPattern);
    if (bForget)
        for (TDisplayItem* e : DisplayList())
            e->ForgetState();
    // The answers lately found, by the place of the value: a text that many
    // entries share is matched once while it stays in its slot.
    struct TAnswer {
        qsizetype iPlace = -1;
        qsizetype iLength = 0;
        bool bMatch = false;
    };
    constexpr size_t kSlots = 256;
    std::vector<TAnswer> answers(bReadValues ? m * kSlots : 0);
    oTree.PassAll([&](const TDisplayItem*, size_t i) {
        bool bPasses = bPassAll;
        for (size_t j = 0; bReadValues && j < m && !bPasses; ++j) {
            const QStringView sValue = oSearchText.Value(i, j);
            if (sValue.size() < iLeast)
                continue;
            if (!oSearchText.Shared(j)) {
                bPasses = WildcardMatch(oBasis.sPattern, sValue);
                continue;
            }
            const qsizetype iPlace = oSearchText.Place(i, j);
            TAnswer& a = answers[j * kSlots + size_t(iPlace + sValue.size()) % kSlots];
            if (a.iPlace != iPlace || a.iLength != sValue.size())
                a = {iPlace, sValue.size(), WildcardMatch(oBasis.sPattern, sValue)};
            bPasses = a.bMatch;
        }
        return bPasses;
    });
    oFilterBasis = oBasis;
}

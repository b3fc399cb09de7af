// Rebuilds of the display tree. A rebuild places the rows in their order, so
// the entries made by the rows before the first changed one come out exactly
// as they are: only the rest is made again, as long as the tree is what the
// current rows, header and designs give.
#include "ReportModelUnit.h"

#include <algorithm>

void TReportModel::ApplyDesign()
{
    ReplayFrom(TruncateTree(UINT64_MAX));
    RefreshFilter(true);
}

void TReportModel::ClearDisplayList()
{
    oTree.Clear();
    poFilterList.clear();
    poItemSelectedList.clear();
    poRetiredDesignList.clear();
    bTreeFaithful = poDataList.empty();
    oBuildSnapshot = CurrentSnapshot();
}

void TReportModel::ProcessRowItem(const QString& sTarget, const TReportItem* poReportItem)
{
    for (TDesignItem* d : std::as_const(poDesignList))
        UpdateIndexPos(d);
    oTree.Place(sTarget, poReportItem, poDesignList);
}

TReportModel::TBuildSnapshot TReportModel::CurrentSnapshot() const
{
    TBuildSnapshot s;
    for (TDesignItem* d : poDesignList) {
        s.poDesigns.push_back(d);
        s.sIndexes.append(d->Index());
        s.eIndexTypes.push_back(d->IndexType());
    }
    s.iHeaderGeneration = iHeaderGeneration;
    return s;
}

bool TReportModel::SnapshotMatches() const
{
    const TBuildSnapshot& s = oBuildSnapshot;
    if (s.iHeaderGeneration != iHeaderGeneration ||
        s.poDesigns.size() != size_t(poDesignList.size()))
        return false;
    for (int i = 0; i < poDesignList.size(); ++i) {
        const TDesignItem* d = poDesignList.at(i);
        if (s.poDesigns[size_t(i)] != d || s.eIndexTypes[size_t(i)] != d->IndexType() ||
            s.sIndexes.at(i) != d->Index())
            return false;
    }
    return true;
}

uint64_t TReportModel::TruncateTree(uint64_t iFirstChangedSerial)
{
    if (!bTreeFaithful || !SnapshotMatches()) {
        ClearDisplayList();
        bTreeFaithful = true;
        return 0;
    }
    oTree.DropRowsFrom(iFirstChangedSerial);
    // What a rebuild loses: the shown list and the selection now; the kept
    // entries' own states in the filter pass that ends every rebuild, which
    // visits each entry anyway.
    poFilterList.clear();
    poItemSelectedList.clear();
    bForgetStatePending = true;
    poRetiredDesignList.clear();
    return iFirstChangedSerial;
}

void TReportModel::ReplayFrom(uint64_t iSerial)
{
    auto it =
        std::lower_bound(poDataList.begin(), poDataList.end(), iSerial,
                         [](const TDataRow& r, uint64_t s) { return r.poItem->Serial() < s; });
    for (; it != poDataList.end(); ++it)
        ProcessRowItem(it->sTarget, it->poItem.get());
}

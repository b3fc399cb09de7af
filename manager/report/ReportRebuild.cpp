// Changes of the display tree: a target's rows taken out and replaced, and
// the rebuilds. As long as the tree is what placing all rows with the
// current header and designs gives, a change takes out and places only the
// target's rows; otherwise the tree is built anew from all rows.
#include "report/ReportModelUnit.h"

#include "report/ReportText.h"

#include <QSet>

#include <algorithm>

void TReportModel::ApplyDesign()
{
    if (CanChangeInPlace()) {
        // The entries are what a rebuild would make; only their state goes,
        // in the filter pass that visits each entry anyway.
        poItemSelectedList.clear();
        poRetiredDesignList.clear();
        bForgetStatePending = true;
    } else {
        Rebuild();
    }
    RefreshFilter(true);
}

void TReportModel::ClearDisplayList()
{
    oTree.Clear();
    oRows.ForEach([](TPlacedRow& r) { r.poChain.clear(); });
    poItemSelectedList.clear();
    poRetiredDesignList.clear();
    oFilterBasis.reset();
    bTreeFaithful = oRows.Count() == 0;
    oBuildSnapshot = CurrentSnapshot();
}

void TReportModel::Rebuild()
{
    ClearDisplayList();
    bTreeFaithful = true;
    oRows.ForEach([this](TPlacedRow& r) { ProcessRowItem(r); });
}

void TReportModel::ProcessRowItem(TPlacedRow& oRow)
{
    for (TDesignItem* d : std::as_const(poDesignList))
        UpdateIndexPos(d);
    oTree.Place(oRow, poDesignList);
}

TReportModel::TChange TReportModel::BeginChange(const QString& sTarget)
{
    // Only the given target is trimmed: rows stored under " srv1" stay.
    TChange oChange;
    oChange.bInPlace = CanChangeInPlace();
    oChange.poRows = oRows.TakeTarget(UpperAsciiLetters(TrimControls(sTarget)));
    if (oChange.bInPlace && !oChange.poRows.empty()) {
        std::vector<TPlacedRow*> poRows;
        poRows.reserve(oChange.poRows.size());
        for (const auto& r : oChange.poRows)
            poRows.push_back(r.get());
        oTree.Unplace(poRows, poDesignList);
    }
    return oChange;
}

void TReportModel::EndChange(TChange& oChange, std::span<TDisplayItem*> poHeld)
{
    if (oChange.bInPlace && CanChangeInPlace()) {
        QSet<const TDisplayItem*> oGoneTicked;
        oTree.EndChange([&](TDisplayItem* e) {
            for (TDisplayItem*& h : poHeld)
                if (h == e)
                    h = nullptr;
            if (e->bSelected)
                oGoneTicked.insert(e);
        });
        if (!oGoneTicked.isEmpty())
            poItemSelectedList.removeIf(
                [&oGoneTicked](const TDisplayItem* e) { return oGoneTicked.contains(e); });
    } else {
        // The header or the designs changed since the tree was built: the
        // entries are made anew, and none of the old ones is held.
        Rebuild();
        std::fill(poHeld.begin(), poHeld.end(), nullptr);
    }
    // The rows taken out go only now: until here entries pointed at them.
    oChange.poRows.clear();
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

// What the model holds: rows and designs, and the operations on them that
// are not the ingest, a rebuild, the filter or the selection.
#include "ReportModelUnit.h"

#include "ReportTemplate.h"
#include "ReportText.h"

#include <algorithm>

TReportModel::TReportModel()
{
    poDesignList.append(new TDesignItem(itNone));
    poHeaderList.append(ReportText::kTargetColumn);
    oBuildSnapshot = CurrentSnapshot();
}

TReportModel::~TReportModel() { qDeleteAll(poDesignList); }

void TReportModel::AddRowData(const QString& sTarget, const QStringList& poStringList)
{
    const int n = int(std::min<qsizetype>(poStringList.size(), poHeaderList.size()));
    auto row = std::make_unique<TReportItem>(int(poHeaderList.size()), iNextRowSerial++);
    for (int i = 0; i < n; ++i)
        row->sRows[i] = poStringList.at(i);
    const TReportItem* poRow = row.get();
    poDataList.push_back(TDataRow{sTarget, std::move(row)});
    if (bTreeFaithful && !SnapshotMatches())
        bTreeFaithful = false;
    ProcessRowItem(sTarget, poRow);
}

void TReportModel::DeleteData(const QString& sTarget)
{
    // Only the given target is trimmed: rows stored under " srv1" stay.
    const QString sKey = TrimControls(sTarget);
    auto matches = [&sKey](const TDataRow& r) { return EqualIgnoringAsciiCase(r.sTarget, sKey); };
    const auto first = std::find_if(poDataList.begin(), poDataList.end(), matches);
    const uint64_t iFirstRemoved = first == poDataList.end() ? UINT64_MAX : first->poItem->Serial();
    // The entries of removed rows go before the rows are freed.
    const uint64_t iReplayFrom = TruncateTree(iFirstRemoved);
    poDataList.erase(std::remove_if(first, poDataList.end(), matches), poDataList.end());
    ReplayFrom(iReplayFrom);
    RefreshFilter(true);
}

void TReportModel::UpdateData(const QString& sTarget, const QString& sData, bool bHeader)
{
    DeleteData(sTarget);
    AddData(sTarget, sData, bHeader);
}

void TReportModel::ClearData()
{
    poDataList.clear();
    poHeaderList = QStringList{ReportText::kTargetColumn};
    ++iHeaderGeneration;
    ClearDisplayList();
}

TDesignItem* TReportModel::DesignAddIndex(const QString& sIndex)
{
    auto* poDesign = new TDesignItem(itStandard, sIndex);
    poDesignList.insert(poDesignList.size() - 1, poDesign);
    return poDesign;
}

void TReportModel::DesignAddSearch(const QString& sHeader) { poDesignSearchList.append(sHeader); }

void TReportModel::ClearDesigns()
{
    // Entries placed before may still point at these designs until the next
    // rebuild; keep them alive until then instead of leaving them dangling.
    while (poDesignList.size() > 1)
        poRetiredDesignList.emplace_back(poDesignList.takeFirst());
    poDesignSearchList.clear();
}

int TReportModel::HeaderIndexOf(QStringView sName) const
{
    return oCollation.IndexOf(poHeaderList, sName);
}

void TReportModel::UpdateIndexPos(TDesignItem* poDesign)
{
    if (poDesign->iIndexPosHeaderGeneration != iHeaderGeneration ||
        poDesign->sIndexPosFor != poDesign->Index()) {
        poDesign->sIndexPosFor = poDesign->Index();
        poDesign->iIndexPosHeaderGeneration = iHeaderGeneration;
        poDesign->iIndexPos = HeaderIndexOf(TrimControls(poDesign->Index()));
    }
}

QString TReportModel::ExpandTemplate(const QString& sTemplate, const QString& sTarget,
                                     const TReportItem* poReportItem) const
{
    return ExpandTemplateText(sTemplate, sTarget, [&](const QString& sName) {
        const int c = HeaderIndexOf(sName);
        return (c >= 0 && poReportItem) ? poReportItem->Value(c) : QString();
    });
}

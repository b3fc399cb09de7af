// What the model holds: rows and designs, and the operations on them that
// are not the ingest, a rebuild, the filter or the selection.
#include "report/ReportModelUnit.h"

#include "report/ReportTemplate.h"
#include "report/ReportText.h"

#include <algorithm>

TReportModel::TReportModel()
{
    // The entry design must exist first: DesignAddIndex inserts in front of the last design.
    poDesignList.append(new TDesignItem(itNone));
    poHeaderList.append(ReportText::kTargetColumn);
    // Taken after the design and the header are set; otherwise the first row added would find a
    // mismatch and mark the tree unfaithful.
    oBuildSnapshot = CurrentSnapshot();
}

TReportModel::~TReportModel() { qDeleteAll(poDesignList); }

void TReportModel::AddRowData(const QString& sTarget, const QStringList& poStringList)
{
    AddRow(sTarget, QStringList(poStringList));
}

void TReportModel::AddRow(const QString& sTarget, QStringList&& oValues)
{
    // Extra values are dropped; missing ones are empty.
    oValues.resize(poHeaderList.size());
    TPlacedRow& oRow = oRows.Append(sTarget, std::move(oValues), iNextRowSerial++);
    // The row is about to be placed under a layout other than the one the tree was built with. The
    // flag then stays false until a rebuild or a clear, even if the designs are set back.
    if (bTreeFaithful && !SnapshotMatches())
        bTreeFaithful = false;
    ProcessRowItem(oRow);
}

void TReportModel::DeleteData(const QString& sTarget, std::span<TDisplayItem*> poHeld)
{
    // The rows taken out live on in oChange until EndChange has settled the entries that point at
    // them.
    TChange oChange = BeginChange(sTarget);
    EndChange(oChange, poHeld);
    RefreshFilter(true);
}

void TReportModel::UpdateData(const QString& sTarget, const QString& sData, bool bHeader,
                              std::span<TDisplayItem*> poHeld)
{
    // If the text brings the first header line, the header generation moves and EndChange rebuilds
    // the tree instead of changing it in place.
    TChange oChange = BeginChange(sTarget);
    AddData(sTarget, sData, bHeader);
    EndChange(oChange, poHeld);
    RefreshFilter(true);
}

void TReportModel::UpdateRows(const QString& sTarget, std::vector<QStringList>&& Rows,
                              std::span<TDisplayItem*> poHeld)
{
    TChange oChange = BeginChange(sTarget);
    for (QStringList& oValues : Rows) {
        // The target takes column 0, so the caller's value 0 lands in column 1.
        oValues.prepend(sTarget);
        AddRow(sTarget, std::move(oValues));
    }
    Rows.clear();
    EndChange(oChange, poHeld);
    RefreshFilter(true);
}

void TReportModel::ClearData()
{
    // The rows and header are reset before ClearDisplayList, which judges the tree by the row
    // count and records the new header generation.
    oRows.Clear();
    poHeaderList = QStringList{ReportText::kTargetColumn};
    ++iHeaderGeneration;
    ClearDisplayList();
}

TDesignItem* TReportModel::DesignAddIndex(const QString& sIndex)
{
    auto* poDesign = new TDesignItem(itStandard, sIndex);
    // With designs [A, entry] the size is 2, so the new one goes to position 1: [A, new, entry].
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
    // Runs for every design with each row placed, so the header is searched again only when it or
    // the index text has changed.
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
        // A header column wins over a field source of the same name; without a row both give an
        // empty text.
        if (!poReportItem)
            return QString();
        if (c >= 0)
            return poReportItem->Value(c);
        return fFieldSource ? fFieldSource(sName, sTarget, poReportItem) : QString();
    });
}

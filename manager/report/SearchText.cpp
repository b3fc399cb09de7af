#include "report/SearchText.h"

#include "report/DisplayList.h"
#include "report/ReportItem.h"

void TSearchText::Update(const TDisplayList& oList, uint64_t iGeneration,
                         const std::vector<int>& iNewColumns)
{
    if (iListVersion == oList.Version() && iHeaderGeneration == iGeneration &&
        iColumns == iNewColumns)
        return;
    iListVersion = oList.Version();
    iHeaderGeneration = iGeneration;
    iColumns = iNewColumns;
    sText.clear();
    iStarts.clear();
    iStarts.reserve(size_t(oList.Count()) * iColumns.size() + 1);
    for (const TDisplayItem* e : oList) {
        for (int c : iColumns) {
            iStarts.push_back(qsizetype(sText.size()));
            if (e->HasChildren())
                continue;
            const QString& v = e->ReportItem()->Value(c);
            sText.insert(sText.end(), v.utf16(), v.utf16() + v.size());
        }
    }
    iStarts.push_back(qsizetype(sText.size()));
}

#include "report/SearchText.h"

#include "report/DisplayList.h"
#include "report/ReportItem.h"

#include <array>

namespace {
// The texts lately kept of one column, by where their characters live: a
// text shared by many rows is kept once as long as it stays in its slot.
class TRecentTexts {
public:
    // The place of the text of iSize characters at pData kept before, or -1.
    qsizetype Find(const QChar* pData, qsizetype iSize) const
    {
        const TSlot& slot = oSlots[SlotOf(pData)];
        return slot.pData == pData && slot.iSize == iSize ? slot.iStart : -1;
    }
    void Keep(const QChar* pData, qsizetype iSize, qsizetype iStart)
    {
        oSlots[SlotOf(pData)] = {pData, iSize, iStart};
    }

private:
    struct TSlot {
        const QChar* pData = nullptr;
        qsizetype iSize = 0;
        qsizetype iStart = 0;
    };
    static size_t SlotOf(const QChar* pData)
    {
        return (reinterpret_cast<uintptr_t>(pData) >> 4) % kSlots;
    }
    static constexpr size_t kSlots = 256;
    std::array<TSlot, kSlots> oSlots{};
};
} // namespace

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
    oPlaces.clear();
    oPlaces.reserve(size_t(oList.Count()) * iColumns.size());
    // The texts of rows live while the rows do, and a row never changes:
    // the same characters are the same text throughout this pass.
    std::vector<TRecentTexts> recent(iColumns.size());
    std::vector<size_t> iKept(iColumns.size(), 0), iFound(iColumns.size(), 0);
    for (const TDisplayItem* e : oList) {
        for (size_t j = 0; j < iColumns.size(); ++j) {
            if (e->HasChildren() || e->ReportItem()->Value(iColumns[j]).isEmpty()) {
                oPlaces.emplace_back();
                continue;
            }
            const QString& v = e->ReportItem()->Value(iColumns[j]);
            qsizetype iStart = recent[j].Find(v.constData(), v.size());
            if (iStart < 0 && sText.size() + size_t(v.size()) > UINT32_MAX) {
                // Beyond what 32 bits place (8 GiB of text): searched as empty.
                oPlaces.emplace_back();
                continue;
            }
            if (iStart < 0) {
                iStart = qsizetype(sText.size());
                sText.insert(sText.end(), v.utf16(), v.utf16() + v.size());
                recent[j].Keep(v.constData(), v.size(), iStart);
                ++iKept[j];
            } else {
                ++iFound[j];
            }
            oPlaces.push_back({uint32_t(iStart), uint32_t(v.size())});
        }
    }
    bShared.assign(iColumns.size(), false);
    for (size_t j = 0; j < iColumns.size(); ++j)
        bShared[j] = iFound[j] > iKept[j];
}

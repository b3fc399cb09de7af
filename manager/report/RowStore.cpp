/*
 * Keeps rows in arrival order in runs that own them, with plain pointers to the same rows indexed
 * by upper-case target. Rows are held by unique_ptr, so moving them between runs leaves the
 * indexed pointers valid. TakeTarget finds runs by binary search on serials, so Append must be
 * given rising ones.
 */
#include "report/RowStore.h"

#include "report/ReportText.h"

#include <algorithm>

TPlacedRow& TRowStore::Append(const QString& sTarget, QStringList&& oValues, uint64_t iSerial)
{
    if (oNodes.empty() || oNodes.back().size() >= kNodeSize) {
        oNodes.emplace_back();
        oNodes.back().reserve(kNodeSize);
    }
    oNodes.back().push_back(std::make_unique<TPlacedRow>(sTarget, std::move(oValues), iSerial));
    TPlacedRow* r = oNodes.back().back().get();
    // Repeated targets skip the hash lookup. The comparison is exact, so "pc" after "PC" looks up
    // again but reaches the same list.
    if (!poLastTargetRows || sTarget != sLastTarget) {
        sLastTarget = sTarget;
        poLastTargetRows = &oByTarget[UpperAsciiLetters(sTarget)];
    }
    poLastTargetRows->push_back(r);
    ++iCount;
    return *r;
}

std::vector<std::unique_ptr<TPlacedRow>> TRowStore::TakeTarget(const QString& sKey)
{
    std::vector<std::unique_ptr<TPlacedRow>> oTaken;
    // Erasing from the hash would leave this pointer dangling, so the next Append must look its
    // list up afresh.
    poLastTargetRows = nullptr;
    const auto found = oByTarget.find(sKey);
    if (found == oByTarget.end())
        return oTaken;
    const std::vector<TPlacedRow*> oRows = std::move(found.value());
    oByTarget.erase(found);
    oTaken.reserve(oRows.size());
    auto serial = [](const TPlacedRow* r) { return r->oItem.Serial(); };
    size_t iNext = 0; // the first row of oRows not taken yet; both are in arrival order
    while (iNext < oRows.size()) {
        const uint64_t iSerial = serial(oRows[iNext]);
        // Finds the first run whose last serial is not below iSerial: with runs ending at 256 and
        // 512, serial 300 picks the second. Calling back() relies on no run being empty.
        const auto node = std::partition_point(oNodes.begin(), oNodes.end(), [&](const TNode& n) {
            return serial(n.back().get()) < iSerial;
        });
        TNode kept;
        kept.reserve(node->capacity());
        for (auto& r : *node) {
            if (iNext < oRows.size() && r.get() == oRows[iNext]) {
                oTaken.push_back(std::move(r));
                ++iNext;
            } else {
                kept.push_back(std::move(r));
            }
        }
        *node = std::move(kept);
        const size_t n = size_t(node - oNodes.begin());
        // Runs of 100 and 120 rows join, as 220 fits in 256; runs of 200 and 100 stay apart.
        if (oNodes[n].empty()) {
            oNodes.erase(oNodes.begin() + std::ptrdiff_t(n));
        } else if (n > 0 && oNodes[n - 1].size() + oNodes[n].size() <= kNodeSize) {
            // Thin runs join the one before, so the runs stay few.
            auto& before = oNodes[n - 1];
            std::move(oNodes[n].begin(), oNodes[n].end(), std::back_inserter(before));
            oNodes.erase(oNodes.begin() + std::ptrdiff_t(n));
        }
    }
    iCount -= int(oTaken.size());
    return oTaken;
}

void TRowStore::Clear()
{
    poLastTargetRows = nullptr;
    oNodes.clear();
    oByTarget.clear();
    iCount = 0;
}

const TPlacedRow& TRowStore::At(int i) const
{
    // With runs of 256 and 100 rows, position 300 becomes 44 in the second run.
    size_t k = size_t(i);
    for (const auto& node : oNodes) {
        if (k < node.size())
            return *node[k];
        k -= node.size();
    }
    return *oNodes.back().back(); // out of range: a caller error
}

#pragma once
// The report's placement, rebuild and filter written the plain way: the entry
// list is searched from the front for every lookup and sorted again after
// every row added, and every deletion places all rows again. The tests check
// the control, which changes only the entries of the rows that change,
// against it; the benchmark measures it side by side.

#include "report/KeyCollation.h"
#include "report/WildcardMatch.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The reference: linear lookups, a full re-sort per placed row, a rebuild
// that places every row again.
class TReference {
public:
    struct TRow {
        QString sTarget;
        QStringList sValues; // sRows
        int iSerial = 0;
    };
    struct TEntry {
        QString sKey;
        int iIndent = 0;
        bool bGroup = false;
        bool bIndexed = false; // a leaf entry with an index column
        int iRowSerial = 0;    // the row that made it
        int iStep = 0;         // and where in that row's placement
        QString sTarget;
        const TRow* poRow = nullptr;
        TEntry* poParent = nullptr;
        QString sDesignTag;
        bool bMatch = false;
    };
    struct TDesign {
        QString sIndex;
        QString sTag;
    };

    explicit TReference(const TKeyCollation& c) : oColl(c) {}

    const TKeyCollation& oColl;
    QStringList sHeader{"TARGET"};
    std::vector<std::unique_ptr<TRow>> oRows;
    std::vector<TDesign> oDesigns{{QString(), "entry"}};
    std::vector<std::unique_ptr<TEntry>> oEntries; // in list order
    QStringList sSearchColumns;
    int iNextSerial = 0;
    bool bSortEachRow = true;

    static QString Trim(const QString& s)
    {
        qsizetype b = 0, e = s.size();
        while (b < e && s.at(b).unicode() <= 32)
            ++b;
        while (e > b && s.at(e - 1).unicode() <= 32)
            --e;
        return s.mid(b, e - b);
    }
    static QString UpperAZ(QString s)
    {
        for (QChar& c : s)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - 32);
        return s;
    }
    static QString Value(const TRow& r, int i)
    {
        return (i >= 0 && i < r.sValues.size()) ? r.sValues.at(i) : QString();
    }

    int HeaderIndexOf(const QString& s) const
    {
        for (int i = 0; i < sHeader.size(); ++i)
            if (oColl.Compare(sHeader.at(i), s) == 0)
                return i;
        return -1;
    }
    // Group levels find group entries; an entry design with an index column
    // finds leaf entries made with one.
    TEntry* Find(const QString& sKey, bool bGroup) const
    {
        for (const auto& e : oEntries)
            if (e->bGroup == bGroup && (bGroup || e->bIndexed) && oColl.Compare(e->sKey, sKey) == 0)
                return e.get();
        return nullptr;
    }

    void Place(const TRow& row)
    {
        const int n = int(oDesigns.size());
        std::vector<int> pos;
        for (const TDesign& d : oDesigns)
            pos.push_back(HeaderIndexOf(Trim(d.sIndex)));
        QString sKey;
        int iIndent = 0;
        int iStep = 0;
        TEntry* poParent = nullptr;
        auto make = [&](const QString& sEntryKey, int k) {
            auto e = std::make_unique<TEntry>();
            e->sKey = sEntryKey;
            e->iIndent = iIndent;
            e->sTarget = row.sTarget;
            e->poRow = &row;
            e->poParent = poParent;
            e->sDesignTag = oDesigns[k].sTag;
            e->iRowSerial = row.iSerial;
            e->iStep = iStep;
            oEntries.push_back(std::move(e));
            return oEntries.back().get();
        };
        for (int k = 0; k < n; ++k) {
            if (k < n - 1) {
                if (pos[k] < 0)
                    continue;
                sKey += Value(row, pos[k]);
                if (TEntry* f = Find(sKey, true)) {
                    poParent = f;
                } else {
                    TEntry* g = make(sKey, k);
                    g->bGroup = true;
                    poParent = g;
                }
                iIndent += 25;
                ++iStep;
                continue;
            }
            sKey += "!" + QString::number(k);
            iIndent += 5;
            if (pos[k] == -1) {
                make(sKey, k);
            } else {
                const QString sLeaf = sKey + Value(row, pos[k]);
                if (Find(sLeaf, false))
                    break;
                make(sLeaf, k)->bIndexed = true;
            }
        }
        if (bSortEachRow)
            Sort();
    }

    // By key; equal keys in the order of the rows that made them, then by
    // step. A lookup finds the one entry of its kind with its key, so the
    // order of the list between sorts changes nothing but the speed.
    void Sort()
    {
        std::sort(oEntries.begin(), oEntries.end(), [this](const auto& a, const auto& b) {
            const int r = oColl.Compare(a->sKey, b->sKey);
            if (r != 0)
                return r < 0;
            return a->iRowSerial != b->iRowSerial ? a->iRowSerial < b->iRowSerial
                                                  : a->iStep < b->iStep;
        });
    }

    // sGiven: the values after the target, as the ingest read them.
    void AddRow(const QString& sTarget, const QStringList& sGiven)
    {
        auto r = std::make_unique<TRow>();
        r->sTarget = sTarget;
        r->sValues = QStringList(sHeader.size());
        r->iSerial = iNextSerial++;
        const int n = int(std::min(sGiven.size() + 1, sHeader.size()));
        for (int i = 0; i < n; ++i)
            r->sValues[i] = i == 0 ? sTarget : sGiven.at(i - 1);
        oRows.push_back(std::move(r));
        Place(*oRows.back());
    }
    void Rebuild()
    {
        oEntries.clear();
        bSortEachRow = false;
        for (const auto& r : oRows)
            Place(*r);
        bSortEachRow = true;
        Sort();
    }
    void Delete(const QString& sTarget)
    {
        const QString sKey = UpperAZ(Trim(sTarget));
        oEntries.clear();
        std::erase_if(oRows, [&](const auto& r) { return UpperAZ(r->sTarget) == sKey; });
        Rebuild();
    }
    // The shown entries, top to bottom, as positions in the entry list; an
    // entry at position i is hidden when bHidden[i] is set.
    std::vector<int> Filter(const QString& sPattern, const std::vector<bool>& bHidden = {})
    {
        auto hidden = [&bHidden](size_t i) { return i < bHidden.size() && bHidden[i]; };
        for (auto& e : oEntries)
            if (e->bGroup)
                e->bMatch = false;
        std::vector<int> cols;
        for (int c = 0; c < sHeader.size(); ++c)
            for (const QString& s : sSearchColumns)
                if (oColl.Compare(s, sHeader.at(c)) == 0) {
                    cols.push_back(c);
                    break;
                }
        std::vector<int> shownBottomUp;
        for (size_t i = oEntries.size(); i-- > 0;) {
            TEntry* e = oEntries[i].get();
            if (e->bGroup) {
                if (!hidden(i) && e->bMatch)
                    shownBottomUp.push_back(int(i));
                continue;
            }
            bool pass = sSearchColumns.isEmpty();
            e->bMatch = false;
            for (int c : cols)
                if (WildcardMatch(sPattern, Value(*e->poRow, c))) {
                    pass = true;
                    break;
                }
            if (pass) {
                if (!hidden(i)) {
                    shownBottomUp.push_back(int(i));
                    e->bMatch = true;
                }
                if (e->poParent && !e->poParent->bMatch)
                    for (TEntry* p = e->poParent; p; p = p->poParent)
                        p->bMatch = true;
            }
        }
        std::reverse(shownBottomUp.begin(), shownBottomUp.end());
        return shownBottomUp;
    }
};

} // namespace

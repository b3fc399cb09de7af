/*
 * Files each row under a chain of groups and at most one leaf, kept as one flat list ordered by
 * key. AddRow fits the values to sHeader, stores the row and hands it to Place, which builds the
 * keys from oDesigns; Rebuild replays the stored rows. Filter changes only the bMatch marks and
 * returns the keys to show. Entries point at rows and parents without owning them, and sHeader
 * must be filled before rows are added, as it sets their size.
 */
#pragma once
// The report's placement, rebuild and filter written the plain way: the entry
// list is searched from the front for every lookup and sorted again after
// every placed row, and every deletion places all rows again. The tests check
// the control against it and the benchmark measures it side by side.

#include "KeyCollation.h"
#include "WildcardMatch.h"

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
        QString sTarget;
        const TRow* poRow = nullptr;
        // Null at the top level. Sorting moves the owning pointers, not the entries, so this stays
        // valid.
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
    // The last design makes the leaves and each one before it a group level, so group designs go
    // in before the last.
    std::vector<TDesign> oDesigns{{QString(), "entry"}};
    std::vector<std::unique_ptr<TEntry>> oEntries; // in list order
    QStringList sSearchColumns;
    int iNextSerial = 0;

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
    // An index of -1 or past the row's end reads as empty, which also covers rows stored before
    // the header grew.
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
    TEntry* Find(const QString& sKey) const
    {
        for (const auto& e : oEntries)
            if (oColl.Compare(e->sKey, sKey) == 0)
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
        TEntry* poParent = nullptr;
        for (int k = 0; k < n; ++k) {
            if (k < n - 1) {
                // An unknown column adds neither key text nor indent, yet k still counts it: with
                // one such group the leaf key starts with !1 at indent 5.
                if (pos[k] < 0)
                    continue;
                sKey += Value(row, pos[k]);
                if (TEntry* f = Find(sKey)) {
                    poParent = f;
                } else {
                    auto e = std::make_unique<TEntry>();
                    e->sKey = sKey;
                    e->iIndent = iIndent;
                    e->bGroup = true;
                    e->sTarget = row.sTarget;
                    e->poRow = &row;
                    e->poParent = poParent;
                    e->sDesignTag = oDesigns[k].sTag;
                    poParent = e.get();
                    oEntries.push_back(std::move(e));
                }
                iIndent += 25;
                continue;
            }
            sKey += "!" + QString::number(k);
            iIndent += 5;
            QString sLeaf;
            if (pos[k] == -1) {
                // Without a column the list's size tells rows apart. The first row under a new
                // group SRV1 meets 1 entry and gets SRV1!1 + 1 + 1 = SRV1!111, the next one
                // SRV1!121.
                sLeaf = sKey + QString::number(oEntries.size()) + QString::number(k);
            } else {
                sLeaf = sKey + Value(row, pos[k]);
                // The row shares this leaf, whose poRow stays the row that came first. The break
                // leaves only the loop, so the sort still runs.
                if (Find(sLeaf))
                    break;
            }
            auto e = std::make_unique<TEntry>();
            e->sKey = sLeaf;
            e->iIndent = iIndent;
            e->sTarget = row.sTarget;
            e->poRow = &row;
            e->poParent = poParent;
            e->sDesignTag = oDesigns[k].sTag;
            oEntries.push_back(std::move(e));
        }
        // Sorted after every row (also when the leaf was found filed, so that
        // the order never depends on when the next row comes).
        std::sort(oEntries.begin(), oEntries.end(), [this](const auto& a, const auto& b) {
            return oColl.Compare(a->sKey, b->sKey) < 0;
        });
    }

    // sGiven: the values after the target, as the ingest read them.
    void AddRow(const QString& sTarget, const QStringList& sGiven)
    {
        auto r = std::make_unique<TRow>();
        r->sTarget = sTarget;
        r->sValues = QStringList(sHeader.size());
        r->iSerial = iNextSerial++;
        // Slot 0 is the target, hence the + 1. With six columns and three given values n is 4: the
        // last two slots stay empty. Values beyond the header are dropped.
        const int n = int(std::min(sGiven.size() + 1, sHeader.size()));
        for (int i = 0; i < n; ++i)
            r->sValues[i] = i == 0 ? sTarget : sGiven.at(i - 1);
        oRows.push_back(std::move(r));
        Place(*oRows.back());
    }
    void Rebuild()
    {
        // Place puts the list's size into some leaf keys, so the count has to restart at 0 here.
        oEntries.clear();
        for (const auto& r : oRows)
            Place(*r);
    }
    void Delete(const QString& sTarget)
    {
        const QString sKey = UpperAZ(Trim(sTarget));
        // Entries point into oRows, so they go before their rows are freed. The rebuild runs even
        // when no row matches.
        oEntries.clear();
        std::erase_if(oRows, [&](const auto& r) { return UpperAZ(r->sTarget) == sKey; });
        Rebuild();
    }
    // The keys of the shown entries, top to bottom.
    QStringList Filter(const QString& sPattern)
    {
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
        QStringList shownBottomUp;
        // Going upwards, a group comes after its leaves, whose keys extend its own, so its mark is
        // settled by then.
        for (auto it = oEntries.rbegin(); it != oEntries.rend(); ++it) {
            TEntry* e = it->get();
            if (e->bGroup) {
                if (e->bMatch)
                    shownBottomUp.append(e->sKey);
                continue;
            }
            // Without search columns every leaf passes; if none of the names is in the header,
            // cols is empty and nothing is shown.
            bool pass = sSearchColumns.isEmpty();
            e->bMatch = false;
            for (int c : cols)
                if (WildcardMatch(sPattern, Value(*e->poRow, c))) {
                    pass = true;
                    break;
                }
            if (pass) {
                shownBottomUp.append(e->sKey);
                e->bMatch = true;
                // The climb runs to the top, so a marked parent means its whole chain is marked
                // already.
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

#pragma once

#include "DisplayList.h"
#include "EntryStore.h"
#include "KeyCollation.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class TDesignItem;
class TReportItem;

// The entries of the report: made by placing rows, one at a time in their
// arrival order, by the designs. Each entry is kept in display order (the
// display list) and in creation order (the entry store); the group entries
// also in a list of their own. The entries made by the rows from a given
// arrival on can be dropped again, so that a rebuild need only place those
// rows anew.
class TDisplayTree {
public:
    explicit TDisplayTree(const TKeyCollation& oCollation) : oCollation(oCollation) {}

    const TDisplayList& List() const { return poDisplayList; }
    // Every group entry, in creation order.
    const QList<TDisplayItem*>& Parents() const { return poParentList; }

    // Places one row. The designs are the group levels, then the entry
    // design; their IndexPos must be current for the row's header.
    void Place(const QString& sTarget, const TReportItem* poRow,
               const QList<TDesignItem*>& poDesigns);
    // Drops every entry made by a row that arrived at or after iRowSerial.
    void DropRowsFrom(uint64_t iRowSerial);
    void Clear();

private:
    TDisplayItem* NewEntry(const TReportItem* poRow, const QString& sTarget,
                           const TDesignItem* poDesign, TDisplayItem* poParent, int iIndent,
                           bool bGroup);
    TSortKey LookupSortKey(const QString& sKey);

    const TKeyCollation& oCollation;
    TDisplayList poDisplayList;
    TEntryStore poEntryList; // owns every entry, in creation order
    QList<TDisplayItem*> poParentList;
    uint64_t iNextEntrySerial = 1;
    // The group entry each level found or made for the last row placed: rows
    // of one target come together and mostly share their groups.
    struct TLastGroup {
        QString sKey;
        TDisplayItem* poEntry = nullptr;
    };
    std::vector<TLastGroup> poLastGroups;
    QString sScratchKey;
    TSortKey oScratchSortKey;
    QHash<QString, TSortKey> oSortKeyCache; // keys that recur at every rebuild
};

#pragma once

#include "KeyCollation.h"
#include "ReportRect.h"

#include <QString>

#include <cstdint>

class TDesignItem;
class TReportItem;

// One entry of the display tree: a group entry (it has entries below it) or
// a leaf entry. The tree makes it; the model changes its selection, collapse
// and filter state; the widget records where it last laid it out.
class TDisplayItem {
public:
    TDisplayItem() = default;

    // Left edge of the entry's contents in pixels.
    int Indent() const { return iIndent; }
    // The row it stands for; for a group entry, the first row placed under it.
    const TReportItem* ReportItem() const { return poReportItem; }
    // The design that made it.
    const TDesignItem* DesignItem() const { return poDesignItem; }
    const QString& Target() const { return sTarget; }
    // The group entry directly above, or none.
    TDisplayItem* Parent() const { return poParent; }
    bool HasChildren() const { return bHasChildren; }

    bool Selected() const { return bSelected; }
    bool Collapsed() const { return bCollapsed; }
    // Hidden by a collapsed group entry above it.
    bool Hidden() const { return bHidden; }
    // Passes the current search (a group entry: something below it does).
    bool MatchFlag() const { return bMatchFlag; }

    // Where the expand box, the check box and the whole card were last laid
    // out; empty where there was none.
    const TRect& DropRect() const { return oDropRect; }
    const TRect& SelectRect() const { return oSelectRect; }
    const TRect& BoxRect() const { return oBoxRect; }
    void SetLayout(const TRect& oDrop, const TRect& oSelect, const TRect& oBox)
    {
        oDropRect = oDrop;
        oSelectRect = oSelect;
        oBoxRect = oBox;
    }

    // The entry key it is filed under in the display list, and its sort key.
    const QString& Key() const { return sKey; }
    const TSortKey& SortKey() const { return oSortKey; }
    // Creation number: orders entries whose keys compare equal.
    uint64_t Serial() const { return iSerial; }
    // Arrival number of the row that made the entry.
    uint64_t RowSerial() const { return iRowSerial; }

private:
    friend class TDisplayTree; // makes entries
    friend class TReportModel; // their selection, collapse and filter state

    // What a rebuild loses: selection, collapse states, hidden flag and the
    // last layout.
    void ForgetState()
    {
        bSelected = false;
        bCollapsed = false;
        bHidden = false;
        oDropRect.Clear();
        oSelectRect.Clear();
        oBoxRect.Clear();
    }

    int iIndent = 0;
    const TReportItem* poReportItem = nullptr;
    const TDesignItem* poDesignItem = nullptr;
    QString sTarget;
    TDisplayItem* poParent = nullptr;
    bool bSelected = false;
    bool bCollapsed = false;
    bool bHidden = false;
    bool bMatchFlag = false;
    bool bHasChildren = false;
    TRect oDropRect;
    TRect oSelectRect;
    TRect oBoxRect;
    QString sKey;
    TSortKey oSortKey;
    uint64_t iSerial = 0;
    uint64_t iRowSerial = 0;
};

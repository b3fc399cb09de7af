#pragma once

#include "report/KeyCollation.h"
#include "report/ReportRect.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TDesignItem;
class TReportItem;
struct TDisplayListNode;
struct TPlacedRow;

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
    // Among entries whose keys compare equal: the arrival number of the row
    // that made the entry, then its step in that row's placement (0 for the
    // first level). A rebuild from all rows gives every entry the same pair.
    uint64_t RowSerial() const { return iRowSerial; }
    int PlacementStep() const { return iStep; }

private:
    friend class TDisplayTree; // makes entries and keeps their filter counts
    friend class TDisplayList; // files them
    friend class TReportModel; // their selection, collapse and filter state

    // The rows that found or made a group entry or a leaf entry with an
    // index column, in arrival order; the first live one is the entry's
    // maker. Rows that go are marked and dropped later in bulk.
    struct TProducer {
        uint64_t iSerial;
        TPlacedRow* poRow; // null once the row went
        int iStep;         // where in the row's placement the entry stands
        int iDesign;       // the design at that step
    };
    struct TProducers {
        std::vector<TProducer> oList;
        size_t iFirstLive = 0;
        size_t iLive = 0;
    };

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

    // The flags first, together: a filter pass reads them for every entry.
    int iIndent = 0;
    bool bSelected = false;
    bool bCollapsed = false;
    bool bHidden = false;
    bool bMatchFlag = false;
    bool bHasChildren = false;
    // A group entry or a leaf entry with an index column: found by its key.
    // A leaf entry without one stands for its own row only.
    bool bFindable = false;
    // Filter state: the leaf entry passes the search (set by a filter pass;
    // false while bPending); shown in the filter list.
    bool bPasses = false;
    bool bPending = false;
    bool bShown = false;
    // No row stands for it any more; it goes at the end of the change unless
    // a new row finds it again.
    bool bOrphan = false;
    bool bRemaking = false;
    TDisplayItem* poParent = nullptr;
    const TReportItem* poReportItem = nullptr;
    const TDesignItem* poDesignItem = nullptr;
    QString sTarget;
    TRect oDropRect;
    TRect oSelectRect;
    TRect oBoxRect;
    QString sKey;
    TSortKey oSortKey;
    uint64_t iRowSerial = 0;
    int iStep = 0;
    // A group entry: the leaf entries below it (by Parent) that pass.
    int iPassCount = 0;
    std::unique_ptr<TProducers> poProducers; // findable entries only
    TDisplayListNode* poNode = nullptr;      // the node of the display list that holds it
};

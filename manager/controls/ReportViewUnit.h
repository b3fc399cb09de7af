#pragma once
// TReportView: the program's tree-and-list control. It stores rows of named
// values that arrive as comma-separated text, arranges them into a tree of
// entries by its designs, filters the entries by a wildcard search, draws each
// entry as a card and lets the user scroll, expand, collapse and tick entries.
//
// Units around this class:
//   ReportView.cpp        construction, destruction, properties
//   ReportData.cpp        rows: AddData (ingest), AddRowData, DeleteData, UpdateData, ClearData
//   ReportDesign.cpp      designs, ProcessRowItem, ApplyDesign, ClearDisplayList
//   ReportFilter.cpp      RefreshFilter, Search
//   DisplayList.cpp       the ordered entry list and the entry store
//   KeyCollation.h/.cpp   the control's comparison and its sort keys
//   WildcardMatch.h       the search pattern match, shared with the rest of the program
//   ReportViewPending.cpp stand-ins for drawing and input until their units arrive
// Drawing, templates, selection, keyboard, mouse and scrolling live in units
// of their own.
//
// Threads: user-interface thread only. Ownership: the control owns its rows,
// entries and designs; a caller never frees a TReportItem, TDisplayItem or
// TDesignItem it gets from the control.

#include "KeyCollation.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QScrollBar;
class TImageList;
class TReportView;

// A rectangle with inclusive edges, as the hit tests use it. An empty
// rectangle (a box that was not laid out) contains no point.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const
    {
        return !IsEmpty() && x >= Left && x <= Right && y >= Top && y <= Bottom;
    }
    void Clear() { *this = TRect(); }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// One stored row. sRows[0] is the row's target, sRows[i] the value of header
// column i at the time the row was stored.
class TReportItem {
public:
    explicit TReportItem(int iRowSize);

    // The value at position i; empty beyond the row's length.
    const QString& Value(int i) const;

    QStringList sRows;
    QString sIndexValue;

private:
    friend class TReportView;
    uint64_t iSerial = 0; // arrival number; rows are kept in this order
};

enum TIndexType { itStandard, itNone };

// One design: a group level (itStandard) or the entry design (itNone).
class TDesignItem {
public:
    TDesignItem() = default;

    void AddImage(const QString& sPath, const QString& sCondition);
    void AddAction(const QString& sName, const QString& sDescription, const QString& sCondition);

    TIndexType IndexType = itStandard;
    int IndexPos = -1;
    QStringList poActionNameList;
    QStringList poActionDescriptionList;
    QStringList poActionConditionList;
    QStringList poImagePathList;
    QStringList poImageConditionList;
    QString Index;
    QString Title;       // template of the bold first text
    QString Description; // template of the second text
    QString ImagePath;   // full path of the PNG picture, used as given

private:
    friend class TReportView;
    // IndexPos only changes when Index or the header changes; remember the
    // inputs of the last lookup so that placing a row costs no header search.
    QString sIndexPosFor;
    uint64_t iIndexPosHeaderGeneration = UINT64_MAX;
};

// One entry of the display tree.
class TDisplayItem {
public:
    int Indent = 0;
    TReportItem* ReportItem = nullptr;
    TDesignItem* DesignItem = nullptr;
    QString Target;
    TDisplayItem* Parent = nullptr;
    bool Selected = false;
    bool Collapsed = false;
    bool Hidden = false;
    bool MatchFlag = false;
    bool HasChildren = false;
    TRect DropRect;
    TRect SelectRect;
    TRect BoxRect;

    // The entry key it is filed under in the display list.
    const QString& Key() const { return sKey; }

private:
    friend class TReportView;
    friend class TDisplayList;
    friend struct TDisplayOrder;
    QString sKey;
    TSortKey oSortKey;
    uint64_t iSerial = 0;    // creation number: orders entries whose keys compare equal
    uint64_t iRowSerial = 0; // arrival number of the row that made the entry
};

struct TDisplayOrder {
    bool operator()(const TDisplayItem* a, const TDisplayItem* b) const
    {
        const int r = a->oSortKey.compare(b->oSortKey);
        return r != 0 ? r < 0 : a->iSerial < b->iSerial;
    }
};

// All entries in key order under the control's collation. Entries whose keys
// compare equal stand in creation order, so nothing depends on chance.
// A B-tree of two levels: sorted leaf nodes of at most 2 * kNodeSize
// entries under a sorted index of nodes, so a lookup or an insertion costs
// O(log n) comparisons and moves no more than one node and the index, and a
// walk reads contiguous arrays. Walking and indexing use a flat copy of the
// order, made again on the first walk after a change. Iterators and
// positions are valid until the next change.
class TDisplayList {
public:
    using const_iterator = std::vector<TDisplayItem*>::const_iterator;
    using const_reverse_iterator = std::vector<TDisplayItem*>::const_reverse_iterator;

    int Count() const { return iCount; }
    bool IsEmpty() const { return iCount == 0; }
    // The first entry, in list order, whose key compares equal to the key.
    TDisplayItem* Find(const TSortKey& key) const;
    void Insert(TDisplayItem* poItem);
    void Remove(TDisplayItem* poItem);
    // Removes, in one pass, every entry made by a row that arrived at or
    // after the given arrival number.
    void RemoveRowsFrom(uint64_t iRowSerial);
    void Clear();

    const_iterator begin() const { return Ordered().begin(); }
    const_iterator end() const { return Ordered().end(); }
    const_reverse_iterator rbegin() const { return Ordered().rbegin(); }
    const_reverse_iterator rend() const { return Ordered().rend(); }
    TDisplayItem* Item(int i) const { return Ordered()[size_t(i)]; }
    // Position of an entry of this list, or -1.
    int IndexOf(const TDisplayItem* poItem) const;
    TDisplayItem* First() const { return iCount ? poNodes.front().front() : nullptr; }
    TDisplayItem* Last() const { return iCount ? poNodes.back().back() : nullptr; }
    const std::vector<TDisplayItem*>& Ordered() const;
    // Changes with every insertion, removal and clear.
    uint64_t Version() const { return iVersion; }

private:
    static constexpr size_t kNodeSize = 256;
    using TNode = std::vector<TDisplayItem*>;
    std::vector<TNode>::iterator NodeFor(const TDisplayItem* poItem);

    std::vector<TNode> poNodes; // never holds an empty node
    size_t iLastNode = 0;       // where the last insertion went: rows come in runs
    int iCount = 0;
    uint64_t iVersion = 0;
    mutable std::vector<TDisplayItem*> poOrder;
    mutable bool bOrderStale = false;
};

// Storage of the entries in creation order: blocks that never move, so an
// entry keeps its address and neighbours in creation stay neighbours in
// memory. Entries past the end stay constructed for reuse: a rebuild drops
// and makes about as many entries again, and a reused entry keeps the
// buffers of its key strings. Whoever takes one sets all its fields.
class TEntryStore {
public:
    TDisplayItem& emplace_back();
    TDisplayItem& back() { return at(iCount - 1); }
    TDisplayItem& at(size_t i) { return poBlocks[i / kBlockSize][i % kBlockSize]; }
    const TDisplayItem& at(size_t i) const { return poBlocks[i / kBlockSize][i % kBlockSize]; }
    void pop_back() { --iCount; }
    void clear() { iCount = 0; }
    bool empty() const { return iCount == 0; }
    size_t size() const { return iCount; }

private:
    static constexpr size_t kBlockSize = 256;
    std::vector<std::vector<TDisplayItem>> poBlocks; // each of kBlockSize entries
    size_t iCount = 0;
};

// The shown entries, appended bottom first; positions count from the top.
class TReverseList : public QList<TDisplayItem*> {
public:
    // -1 if absent, else count - 1 - index.
    int ReverseIndexOf(const TDisplayItem* poObject) const;
    // The entry at position i from the top, for 0 <= i < count.
    TDisplayItem* ReverseItem(int i) const { return at(size() - 1 - i); }
};

using TReportViewOnSelectionChange = std::function<void(TReportView* Sender)>;

class TReportView : public QWidget {
    Q_OBJECT

public:
    explicit TReportView(QWidget* Owner = nullptr);
    ~TReportView() override;

    // Rows.
    void AddData(const QString& sTarget, const QString& sData, bool bHeader);
    void AddRowData(const QString& sTarget, const QStringList& poStringList);
    void DeleteData(const QString& sTarget);
    void UpdateData(const QString& sTarget, const QString& sData, bool bHeader);
    void ClearData();

    // Designs and the display tree.
    TDesignItem* DesignAddIndex(const QString& sIndex);
    void DesignAddSearch(const QString& sHeader);
    void ClearDesigns();
    void ApplyDesign();
    void ProcessRowItem(const QString& sTarget, TReportItem* poReportItem);
    void ClearDisplayList();

    // Filtering.
    void RefreshFilter(bool bCheckSearch);
    void Search(const QString& SearchText);

    // Selection.
    int GetSelectedCount() const;
    TDisplayItem* GetSelection(int iSpot) const;

    // Published properties.
    int Position() const;
    void SetPosition(int iValue);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool bValue) { FMultiSelect = bValue; }
    TImageList* ImageList() const { return FImageList; }
    void SetImageList(TImageList* poValue) { FImageList = poValue; }
    TReportViewOnSelectionChange OnSelectionChange() const { return FOnSelectionChange; }
    void SetOnSelectionChange(TReportViewOnSelectionChange fValue)
    {
        FOnSelectionChange = std::move(fValue);
    }

    // Read-only views of the stored data, for the screens and the tests.
    const QStringList& HeaderList() const { return poHeaderList; }
    int DataCount() const { return int(poDataList.size()); }
    const QString& DataTarget(int i) const { return poDataList[size_t(i)].sTarget; }
    TReportItem* DataItem(int i) const { return poDataList[size_t(i)].poItem.get(); }
    const QList<TDesignItem*>& DesignList() const { return poDesignList; }
    const QStringList& DesignSearchList() const { return poDesignSearchList; }
    const TReverseList& FilterList() const { return poFilterList; }
    const QList<TDisplayItem*>& ParentList() const { return poParentList; }
    const TKeyCollation& Collation() const { return oCollation; }

    // Layout and templates.
    int DrawItem(int iTop, TDisplayItem* poDisplayItem, bool bIsActive, bool bCalcOnly);
    QString ExpandTemplate(const QString& sTemplate, const QString& sTarget,
                           const TReportItem* poReportItem) const;
    void UpdateScrollRange();

    int iActivePosition = 0;
    int iMaxPosition = 0;
    QString FSearch;
    TDisplayList poDisplayList;
    TDesignItem* DesignItem = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void ScrollBarChange(int iValue);

private:
    struct TDataRow {
        QString sTarget;
        std::unique_ptr<TReportItem> poItem;
    };
    // What a build of the tree depended on, to tell whether the tree still is
    // what a rebuild from all rows would give.
    struct TBuildSnapshot {
        std::vector<TDesignItem*> poDesigns;
        QStringList sIndexes;
        std::vector<TIndexType> eIndexTypes;
        uint64_t iHeaderGeneration = 0;
        bool operator==(const TBuildSnapshot&) const = default;
    };

    // Data and tree internals.
    void CommitRow(const QString& sTarget, QStringList& poPendingRow);
    void AppendHeader(const QString& sName);
    int HeaderIndexOf(QStringView sName) const;
    int IndexPosOf(TDesignItem* poDesign);
    void PlaceRow(const QString& sTarget, TReportItem* poReportItem);
    TDisplayItem* NewEntry(TReportItem* poRow, const QString& sTarget, TDesignItem* poDesign,
                           TDisplayItem* poParent, int iIndent, bool bGroup);
    TSortKey LookupSortKey(const QString& sKey);
    TBuildSnapshot CurrentSnapshot() const;
    bool SnapshotMatches() const;
    uint64_t TruncateTree(uint64_t iFirstChangedSerial);
    void ReplayFrom(uint64_t iSerial);
    void ForgetEntryState();
    static void ForgetEntryState(TDisplayItem* e);

    // Selection, collapse, keyboard and mouse steps.
    bool HitDropBox(int x, int y);
    bool HitSelectBox(int x, int y);
    bool HitRow(int x, int y);
    void ToggleSelection(TDisplayItem* e);
    void UpdateSelectionLists(TDisplayItem* f);
    void ApplyCollapse(TDisplayItem* g);
    void EnsureActiveVisible();
    void MoveHome();
    void MoveEnd();
    void MoveUp();
    void MoveDown();
    void MovePageUp();
    void MovePageDown();
    void ToggleActiveSelection();
    void ExpandActive();
    void CollapseActive();

    // Drawing steps: the paint into the buffer at once, then onto the screen.
    void Repaint();
    void PaintBuffer();
    void ResizeHandling();
    void SyncPendingResize();

    TReportViewOnSelectionChange FOnSelectionChange;
    bool bResized = false;
    std::vector<TDataRow> poDataList;
    QStringList poHeaderList;
    QList<TDesignItem*> poDesignList; // owned; the entry design is always last
    QList<TDisplayItem*> poSelectedList;
    QList<TDisplayItem*> poItemSelectedList;
    QStringList poDesignSearchList;
    TReverseList poFilterList;
    QScrollBar* ScrollBar = nullptr;
    QList<TDisplayItem*> poClickList;
    QImage poBufferBitmap;
    QImage poImage;
    QList<TDisplayItem*> poParentList;
    bool FMultiSelect = false;
    TImageList* FImageList = nullptr;
    TDisplayItem* ActiveItem = nullptr;

    // Internals of the ordered tree.
    TKeyCollation oCollation;
    TEntryStore poEntryList; // owns every entry, in creation order
    QString sScratchKey;
    TSortKey oScratchSortKey;
    // The group entry each level found or made for the last row placed: rows
    // of one target come together and mostly share their groups.
    struct TLastGroup {
        QString sKey;
        TDisplayItem* poEntry = nullptr;
    };
    std::vector<TLastGroup> poLastGroups;
    // Designs removed by ClearDesigns that entries may still refer to; freed
    // once no entry is left that could use them.
    std::vector<std::unique_ptr<TDesignItem>> poRetiredDesignList;
    QHash<QString, TSortKey> oSortKeyCache; // keys that recur at every rebuild
    uint64_t iNextRowSerial = 1;
    uint64_t iNextEntrySerial = 1;
    uint64_t iHeaderGeneration = 0;
    bool bTreeFaithful = true;        // the tree is what ApplyDesign would build now
    bool bForgetStatePending = false; // kept entries lose their state in the next filter pass
    // The search-column values of every entry in display order, side by side,
    // so that a search while typing reads one array instead of every row.
    struct TSearchText {
        uint64_t iListVersion = UINT64_MAX;
        uint64_t iHeaderGeneration = UINT64_MAX;
        std::vector<int> iColumns;
        std::vector<char16_t> sText;
        std::vector<qsizetype> iStarts; // value j of entry i: [iStarts[i*m+j], iStarts[i*m+j+1])
    } oSearchText;
    void UpdateSearchText(const std::vector<int>& iColumns);
    TBuildSnapshot oBuildSnapshot;
};

#pragma once
// TReportModel: what the report control shows, without the control. It
// stores rows of named values that arrive as comma-separated text, arranges
// them into a tree of entries by its designs, filters the entries by a
// wildcard search and keeps which entries are ticked and collapsed. It draws
// nothing and needs no widget; TReportView (ReportViewUnit.h) shows it.
//
// Units of the model:
//   ReportModel.cpp       rows, designs, templates, what the model holds
//   ReportIngest.cpp      AddData: the comma-separated text
//   ReportRebuild.cpp     ApplyDesign and the other rebuilds of the tree
//   ReportFilter.cpp      RefreshFilter, Search
//   ReportSelection.cpp   ticking and collapsing entries
//   DisplayTree.h         placing rows into entries and taking them out
//                         (DisplayList.h, EntryStore.h)
//   RowStore.h            the rows in arrival order and by target
//   SearchText.h          the searched values side by side
//   KeyCollation.h        the model's comparison and its sort keys
//   ReportTemplate.h      the template language of the entries' texts
//   WildcardMatch.h       the search pattern match, shared with the rest of the program
//
// Threads: one thread at a time (the user-interface thread in the program).
// Ownership: the model owns its rows, entries and designs; a caller never
// frees a TReportItem, TDisplayItem or TDesignItem it gets from the model.

#include "report/DesignItem.h"
#include "report/DisplayItem.h"
#include "report/DisplayList.h"
#include "report/DisplayTree.h"
#include "report/KeyCollation.h"
#include "report/ReportItem.h"
#include "report/ReverseList.h"
#include "report/RowStore.h"
#include "report/SearchText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class TReportModel {
public:
    TReportModel();
    ~TReportModel();
    TReportModel(const TReportModel&) = delete;
    TReportModel& operator=(const TReportModel&) = delete;

    // Rows. AddData and AddRowData place the new rows into the tree but do
    // not filter; DeleteData and UpdateData leave the filter current.
    //
    // DeleteData and UpdateData change only the target's rows and their
    // entries. An entry that stands for the same row before and after stays
    // the same entry, ticks and open or closed state included: a group entry
    // or a leaf entry with an index column when its key is the same (the
    // row's values in the designs' index columns, such as computer and
    // session number), a leaf entry without one when its row has the same
    // values in every column (such as computer and process number, and the
    // rest of that process's row). The other entries of the target go, with
    // their ticks; poHeld entries that go are set to null. After a change of
    // designs or header that no ApplyDesign followed, the tree is built anew
    // instead, and every entry and tick with it.
    void AddData(const QString& sTarget, const QString& sData, bool bHeader);
    void AddRowData(const QString& sTarget, const QStringList& poStringList);
    void DeleteData(const QString& sTarget, std::span<TDisplayItem*> poHeld = {});
    void UpdateData(const QString& sTarget, const QString& sData, bool bHeader,
                    std::span<TDisplayItem*> poHeld = {});
    // UpdateData with rows already split: each row's values by the header's
    // columns (without the target), taken as they are.
    void UpdateRows(const QString& sTarget, std::vector<QStringList>&& Rows,
                    std::span<TDisplayItem*> poHeld = {});
    void ClearData();

    // Designs and the display tree. ApplyDesign and a clear make every entry
    // anew: the selection and the collapse states go with the old ones.
    TDesignItem* DesignAddIndex(const QString& sIndex);
    void DesignAddSearch(const QString& sHeader);
    void ClearDesigns();
    void ApplyDesign();
    void ClearDisplayList();
    // The entry design: always the last design, never removed.
    TDesignItem* DesignItem() { return poDesignList.last(); }
    const TDesignItem* DesignItem() const { return poDesignList.last(); }

    // Filtering: which entries are shown, in the filter list.
    void RefreshFilter(bool bCheckSearch);
    void Search(const QString& SearchText);
    const QString& SearchPattern() const { return FSearch; }

    // Selection and collapse.
    void ToggleSelection(TDisplayItem* e);
    // Opens or closes a group entry: the entries below it are hidden or
    // shown again, then the filter runs.
    void SetCollapsed(TDisplayItem* g, bool bCollapsed);
    int GetSelectedCount() const { return int(poItemSelectedList.size()); }
    // The ticked leaf entry iSpot, in the order ticked; throws
    // std::out_of_range outside 0 to GetSelectedCount() - 1.
    TDisplayItem* GetSelection(int iSpot) const;

    // Ticks exactly the shown leaf entries for which fWanted is true and
    // unticks every other entry, in one pass; the selection is then in
    // display order.
    void SelectLeaves(const std::function<bool(const TDisplayItem*)>& fWanted);

    // The template expanded with a row's values and its target.
    QString ExpandTemplate(const QString& sTemplate, const QString& sTarget,
                           const TReportItem* poReportItem) const;
    // Fields a template may name besides the header's columns, asked for
    // the row and target of each expansion: values that change from one
    // listing to the next stay out of the rows, so that an entry stays the
    // same entry across a refresh. Without a source, such a field is empty.
    using TFieldSource = std::function<QString(const QString& sUpperName, const QString& sTarget,
                                               const TReportItem* poRow)>;
    void SetFieldSource(TFieldSource fSource) { fFieldSource = std::move(fSource); }

    // What the model holds.
    const QStringList& HeaderList() const { return poHeaderList; }
    int DataCount() const { return oRows.Count(); }
    const QString& DataTarget(int i) const { return oRows.At(i).sTarget; }
    const TReportItem* DataItem(int i) const { return &oRows.At(i).oItem; }
    const QList<TDesignItem*>& DesignList() const { return poDesignList; }
    const QStringList& DesignSearchList() const { return poDesignSearchList; }
    // All entries, in display order.
    const TDisplayList& DisplayList() const { return oTree.List(); }
    // The shown entries; ReverseItem(p) is position p from the top.
    const TReverseList& FilterList() const { return poFilterList; }
    // Every group entry.
    const QList<TDisplayItem*>& ParentList() const { return oTree.Parents(); }
    const TKeyCollation& Collation() const { return oCollation; }

private:
    // What a build of the tree depended on, to tell whether the tree still is
    // what a rebuild from all rows would give.
    struct TBuildSnapshot {
        std::vector<TDesignItem*> poDesigns;
        QStringList sIndexes;
        std::vector<TIndexType> eIndexTypes;
        uint64_t iHeaderGeneration = 0;
        bool operator==(const TBuildSnapshot&) const = default;
    };
    // What a filter pass depended on: while it stays, a pass need look only
    // at the leaf entries made or changed since.
    struct TFilterBasis {
        QString sPattern;
        std::vector<int> iSearchColumns;
        bool bNoSearchColumns = false;
        uint64_t iHeaderGeneration = 0;
        bool operator==(const TFilterBasis&) const = default;
    };
    // The rows a change took out, kept until their entries are settled.
    struct TChange {
        std::vector<std::unique_ptr<TPlacedRow>> poRows;
        bool bInPlace = false;
    };

    void CommitRow(const QString& sTarget, QStringList& poPendingRow);
    void AddRow(const QString& sTarget, QStringList&& oValues);
    void AppendHeader(const QString& sName);
    int HeaderIndexOf(QStringView sName) const;
    void UpdateIndexPos(TDesignItem* poDesign);
    void ProcessRowItem(TPlacedRow& oRow);
    TBuildSnapshot CurrentSnapshot() const;
    bool SnapshotMatches() const;
    bool CanChangeInPlace() const { return bTreeFaithful && SnapshotMatches(); }
    TChange BeginChange(const QString& sTarget);
    void EndChange(TChange& oChange, std::span<TDisplayItem*> poHeld);
    void Rebuild();
    TFilterBasis CurrentFilterBasis() const;
    void FullFilterPass(const TFilterBasis& oBasis);
    bool Passes(const TDisplayItem* e, const TFilterBasis& oBasis) const;

    // Declared first: the tree refers to it.
    TKeyCollation oCollation;
    TRowStore oRows;
    QStringList poHeaderList;
    uint64_t iHeaderGeneration = 0;
    uint64_t iNextRowSerial = 1;
    QList<TDesignItem*> poDesignList; // owned; the entry design is always last
    // Designs removed by ClearDesigns that entries may still refer to; freed
    // once no entry is left that could use them.
    std::vector<std::unique_ptr<TDesignItem>> poRetiredDesignList;
    QStringList poDesignSearchList;
    QString FSearch;
    TDisplayTree oTree{oCollation};
    TReverseList poFilterList{oTree.List()};
    QList<TDisplayItem*> poItemSelectedList;
    TSearchText oSearchText;
    TBuildSnapshot oBuildSnapshot;
    std::optional<TFilterBasis> oFilterBasis; // none: the next pass looks at every entry
    bool bTreeFaithful = true;                // the tree is what ApplyDesign would build now
    bool bForgetStatePending = false;         // entries lose their state in the next filter pass
    TFieldSource fFieldSource;
};

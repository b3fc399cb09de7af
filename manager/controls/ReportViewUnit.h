#pragma once
// TReportView: the program's tree-and-list control. It shows a TReportModel
// (ReportModelUnit.h): draws each shown entry as a card and lets the user
// scroll, expand, collapse and tick entries. The operations of the model are
// the control's own; where they change what is shown, the control measures
// its scroll range again and repaints.
//
// Units around this class:
//   ReportView.cpp     construction, properties, the model's operations
//   ReportPaint.cpp    the cards and their colours, the paint, the resize and
//                      the scroll range
//   ReportInput.cpp    mouse, keys, wheel and scroll bar
//   ReportKeys.cpp     the key steps: the active row, scrolling, open and close
//   ReportLayout.h     pure geometry of one card
//   ReportPicture.h    the cards' pictures
//
// Threads: user-interface thread only. Ownership: the control owns its
// model; a caller never frees a TReportItem, TDisplayItem or TDesignItem it
// gets from the control.

#include "report/ReportModelUnit.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollBar;
class TImageList;
class TReportView;

// The colours the report paints with, all from a palette, so that a light,
// a dark and a high-contrast theme read alike: the room around the cards in
// the window colour, cards in the base colour with lines of the mid colour,
// text in the text colour, the active card tinted with the highlight while
// the report has the keyboard and in the alternate base colour otherwise.
struct TReportColours {
    QColor Background;
    QColor Card;
    QColor ActiveCard;
    QColor Outline;
    QColor Text;
};
TReportColours ReportColours(const QPalette& Palette, bool bFocused);

using TReportViewOnSelectionChange = std::function<void(TReportView* Sender)>;
// An entry opened: Return or Enter on the active entry, or a double click on one.
using TReportViewOnActivate = std::function<void(TReportView* Sender, TDisplayItem* poItem)>;

class TReportView : public QWidget {
    Q_OBJECT

public:
    explicit TReportView(QWidget* Owner = nullptr);
    ~TReportView() override;

    // Rows. DeleteData and UpdateData keep the view where it was: the active
    // row and the top entry stay on the same rows where these still exist
    // (and the ticks and open or closed groups with them, see the model).
    void AddData(const QString& sTarget, const QString& sData, bool bHeader)
    {
        oModel.AddData(sTarget, sData, bHeader);
    }
    void DeleteData(const QString& sTarget);
    void UpdateData(const QString& sTarget, const QString& sData, bool bHeader);
    void UpdateRows(const QString& sTarget, std::vector<QStringList>&& Rows);
    void ClearData();

    // Designs and the display tree.
    TDesignItem* DesignAddIndex(const QString& sIndex) { return oModel.DesignAddIndex(sIndex); }
    void DesignAddSearch(const QString& sHeader) { oModel.DesignAddSearch(sHeader); }
    void ClearDesigns() { oModel.ClearDesigns(); }
    void ApplyDesign();
    void ClearDisplayList();
    TDesignItem* DesignItem() { return oModel.DesignItem(); }

    // Filtering.
    void RefreshFilter(bool bCheckSearch);
    void Search(const QString& SearchText);

    // Selection.
    int GetSelectedCount() const { return oModel.GetSelectedCount(); }
    TDisplayItem* GetSelection(int iSpot) const { return oModel.GetSelection(iSpot); }
    // Ticks the shown leaf entries for which fWanted is true, and only them.
    void SelectLeaves(const std::function<bool(const TDisplayItem*)>& fWanted);

    // Published properties.
    int Position() const;
    void SetPosition(int iValue);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool bValue) { FMultiSelect = bValue; }
    // The glyph list gives the size of the group and check boxes, which are
    // painted in the palette's colours (PaintReportGlyph).
    TImageList* ImageList() const { return FImageList; }
    void SetImageList(TImageList* poValue) { FImageList = poValue; }
    TReportViewOnSelectionChange OnSelectionChange() const { return FOnSelectionChange; }
    void SetOnSelectionChange(TReportViewOnSelectionChange fValue)
    {
        FOnSelectionChange = std::move(fValue);
    }

    void SetOnActivate(TReportViewOnActivate fValue) { FOnActivate = std::move(fValue); }
    // Opens the active entry as Return does.
    void ActivateActive();

    // What the control shows, for the screens and the tests.
    const TReportModel& Model() const { return oModel; }
    const QStringList& HeaderList() const { return oModel.HeaderList(); }
    int DataCount() const { return oModel.DataCount(); }
    const QString& DataTarget(int i) const { return oModel.DataTarget(i); }
    const TReportItem* DataItem(int i) const { return oModel.DataItem(i); }
    const QList<TDesignItem*>& DesignList() const { return oModel.DesignList(); }
    const QStringList& DesignSearchList() const { return oModel.DesignSearchList(); }
    const TDisplayList& DisplayList() const { return oModel.DisplayList(); }
    const TReverseList& FilterList() const { return oModel.FilterList(); }
    const QList<TDisplayItem*>& ParentList() const { return oModel.ParentList(); }
    const QString& SearchPattern() const { return oModel.SearchPattern(); }

    // The active (highlighted) position among the shown entries; it moves
    // with keys and clicks, and setting it takes effect at the next paint.
    int ActivePosition() const { return iActivePosition; }
    void SetActivePosition(int iPosition) { iActivePosition = iPosition; }
    // The largest scroll position: the first entry of the last screenful.
    int MaxPosition() const { return iMaxPosition; }
    // Whether the last screenful shows, and scrolling to it (the active
    // position stays).
    bool ShowsEnd() const { return Position() >= iMaxPosition; }
    void ShowEnd();

    // Layout and templates.
    int DrawItem(int iTop, TDisplayItem* poDisplayItem, bool bIsActive, bool bCalcOnly);
    QString ExpandTemplate(const QString& sTemplate, const QString& sTarget,
                           const TReportItem* poReportItem) const
    {
        return oModel.ExpandTemplate(sTemplate, sTarget, poReportItem);
    }
    void SetFieldSource(TReportModel::TFieldSource fSource)
    {
        oModel.SetFieldSource(std::move(fSource));
    }
    void UpdateScrollRange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void ScrollBarChange(int iValue);

private:
    // After the model dropped its entries: nothing drawn is left.
    void ForgetDrawnEntries();
    // Around a change of a target's rows: the active entry and the top entry
    // before it, then the positions of the same entries after it.
    struct THeldView {
        TDisplayItem* poEntries[2] = {nullptr, nullptr}; // active, top
    };
    THeldView HoldView() const;
    void RestoreView(const THeldView& oHeld);
    // After the model's filter ran: the scroll range and the picture follow.
    void FilterChanged();

    // Selection, collapse, keyboard and mouse steps.
    bool HitDropBox(int x, int y);
    bool HitSelectBox(int x, int y);
    bool HitRow(int x, int y);
    void ToggleSelection(TDisplayItem* e);
    void ApplyCollapse(TDisplayItem* g, bool bCollapsed);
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

    TReportModel oModel;
    TReportViewOnSelectionChange FOnSelectionChange;
    TReportViewOnActivate FOnActivate;
    bool bResized = false;
    QScrollBar* ScrollBar = nullptr;
    QList<TDisplayItem*> poClickList; // the entries of the last paint, top to bottom
    QImage poBufferBitmap;
    bool FMultiSelect = false;
    TImageList* FImageList = nullptr;
    TDisplayItem* ActiveItem = nullptr; // drawn at the active position by the last paint
    int iActivePosition = 0;
    int iMaxPosition = 0;
};

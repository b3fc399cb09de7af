#pragma once
// The views over the listing rows, as one table in the order of the session
// screen's view list: the five views, then the sessions grouped by their
// state. The session screen and the command line both set up their reports
// from it, so a view shows the same in either. Templates name the report's
// columns and the session book's fields (SessionBook.h).
#include "session/OperationTable.h"

#include <QString>
#include <initializer_list>
#include <span>

// One view: its name, its command-line alias, its options, its group level,
// its entry design and its search columns; a second group level and the
// first level's description where it has them.
struct TViewDesign {
    const char* sName;
    const char* sAlias;
    TOptionSet eOptions;
    const char* sGroupIndex;
    const char* sGroupTitle;
    const char* sGroupImage; // below the program's folder
    const char* sTitle;
    const char* sDescription;
    const char* sIndex;
    const char* sImage; // below the program's folder
    std::initializer_list<const char*> sSearch;
    const char* sGroupDescription = nullptr;
    const char* sSubGroupIndex = nullptr; // null: one group level
    const char* sSubGroupTitle = nullptr;
    const char* sSubGroupImage = nullptr;
};

std::span<const TViewDesign> ViewTable();

// The view whose name or alias is sName, letter case aside; null if none.
const TViewDesign* FindView(const QString& sName);

// Sets up the designs of View on Report (a TReportModel or the TReportView
// that shows one) and rebuilds its entries; pictures are looked for below
// sProgramFolder.
template <class TReport>
void DesignView(TReport& Report, const TViewDesign& View, const QString& sProgramFolder)
{
    Report.ClearDesigns();
    auto* group = Report.DesignAddIndex(QString::fromUtf8(View.sGroupIndex));
    group->SetTitle(QString::fromUtf8(View.sGroupTitle));
    group->SetImagePath(sProgramFolder + QString::fromUtf8(View.sGroupImage));
    if (View.sGroupDescription)
        group->SetDescription(QString::fromUtf8(View.sGroupDescription));
    if (View.sSubGroupIndex) {
        auto* sub = Report.DesignAddIndex(QString::fromUtf8(View.sSubGroupIndex));
        sub->SetTitle(QString::fromUtf8(View.sSubGroupTitle));
        sub->SetImagePath(sProgramFolder + QString::fromUtf8(View.sSubGroupImage));
    }
    auto* entry = Report.DesignItem();
    entry->SetTitle(QString::fromUtf8(View.sTitle));
    entry->SetDescription(QString::fromUtf8(View.sDescription));
    entry->SetImagePath(sProgramFolder + QString::fromUtf8(View.sImage));
    entry->SetIndex(QString::fromUtf8(View.sIndex));
    for (const char* sColumn : View.sSearch)
        Report.DesignAddSearch(QString::fromUtf8(sColumn));
    Report.ApplyDesign();
}

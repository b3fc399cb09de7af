// TExecuteFrame: the five views over the listing rows and the search box. The
// views are the rows of one table, in the order of ViewComboBox.
#include "CaptionEditUnit.h"
#include "ExecuteFrameTexts.h"
#include "ExecuteFrameUnit.h"
#include "ReportViewUnit.h"
#include "ScreenPictures.h"

#include <QComboBox>
#include <iterator>

namespace {
// One view: its name, its options, its group level, its entry design and its
// search columns.
struct TViewDesign {
    const char* sName;
    TOptionSet eOptions;
    const char* sGroupIndex;
    const char* sGroupTitle;
    const char* sGroupImage;
    const char* sTitle;
    const char* sDescription;
    const char* sIndex;
    const char* sImage;
    std::initializer_list<const char*> sSearch;
};

using namespace ExecuteText;

const TViewDesign Views[] = {
    {"Session View; Group By Server",
     TOptionSet::SessionViews,
     "COMPUTER",
     "$!COMPUTER!$",
     ComputerPicture,
     "$!USER_NAME!$",
     "Session ID: $!SESSION_ID!$",
     "SESSION_ID",
     UserPicture,
     {"COMPUTER", "USER_NAME", "SESSION_ID"}},
    {"Session View; Group By User",
     TOptionSet::SessionViews,
     "USER_NAME",
     "$!USER_NAME!$",
     UserPicture,
     "$!COMPUTER!$",
     "Session ID: $!SESSION_ID!$",
     "COMPUTER",
     ComputerPicture,
     {"USER_NAME", "COMPUTER", "SESSION_ID"}},
    {"Process View; Group By Server",
     TOptionSet::ProcessViews,
     "COMPUTER",
     "$!COMPUTER!$",
     ComputerPicture,
     "$!PROCESS_NAME!$",
     "$!USER_NAME!$ ($Session ID: !SESSION_ID!$)",
     "",
     ProcessPicture,
     {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"}},
    {"Process View; Group By User",
     TOptionSet::ProcessViews,
     "USER_NAME",
     "$!USER_NAME!$",
     UserPicture,
     "$!PROCESS_NAME!$",
     "$!COMPUTER!$\r\n$Session ID:!SESSION_ID!$",
     "",
     ProcessPicture,
     {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"}},
    {"Process View; Group By Process",
     TOptionSet::ProcessViews,
     "PROCESS_NAME",
     "$!PROCESS_NAME!$",
     ProcessPicture,
     "$!USER_NAME!$ $(Session ID:!SESSION_ID!)$",
     "$!COMPUTER!$\r\n$!PROCESS_NAME!$",
     "",
     UserPicture,
     {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"}},
};

void Design(TReportView* poReport, const TViewDesign& view)
{
    poReport->ClearDesigns();
    TDesignItem* group = poReport->DesignAddIndex(QString::fromUtf8(view.sGroupIndex));
    group->SetTitle(QString::fromUtf8(view.sGroupTitle));
    group->SetImagePath(ProgramPath(QString::fromUtf8(view.sGroupImage)));
    TDesignItem* entry = poReport->DesignItem();
    entry->SetTitle(QString::fromUtf8(view.sTitle));
    entry->SetDescription(QString::fromUtf8(view.sDescription));
    entry->SetImagePath(ProgramPath(QString::fromUtf8(view.sImage)));
    entry->SetIndex(QString::fromUtf8(view.sIndex));
    for (const char* sColumn : view.sSearch)
        poReport->DesignAddSearch(QString::fromUtf8(sColumn));
    poReport->ApplyDesign();
}

// The chosen view, or null while none is chosen.
const TViewDesign* ChosenView(int iIndex)
{
    return iIndex >= 0 && iIndex < int(std::size(Views)) ? &Views[iIndex] : nullptr;
}
} // namespace

QStringList TExecuteFrame::ViewNames()
{
    QStringList names;
    for (const TViewDesign& view : Views)
        names.append(QString::fromUtf8(view.sName));
    return names;
}

TOptionSet TExecuteFrame::ViewOptions() const
{
    const TViewDesign* view = ChosenView(ViewComboBox->currentIndex());
    return view ? view->eOptions : TOptionSet::SessionViews;
}

void TExecuteFrame::DesignSessionsByServer() { Design(ReportView, Views[0]); }
void TExecuteFrame::DesignSessionsByUser() { Design(ReportView, Views[1]); }
void TExecuteFrame::DesignProcessesByServer() { Design(ReportView, Views[2]); }
void TExecuteFrame::DesignProcessesByUser() { Design(ReportView, Views[3]); }
void TExecuteFrame::DesignProcessesByProcess() { Design(ReportView, Views[4]); }

void TExecuteFrame::ApplyView()
{
    // With no view chosen the designs stay as they are.
    if (const TViewDesign* view = ChosenView(ViewComboBox->currentIndex()))
        Design(ReportView, *view);
    UpdateOptions();
}

void TExecuteFrame::ViewComboBoxChange()
{
    ApplyView();
    SearchEdit->SetText(QString());
}

void TExecuteFrame::SearchEditChange()
{
    ReportView->Search(QStringLiteral("*") + SearchEdit->Text() + QStringLiteral("*"));
}

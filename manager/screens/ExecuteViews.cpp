// TExecuteFrame: the five views over the listing rows and the search box.
#include "CaptionEditUnit.h"
#include "ExecuteFrameTexts.h"
#include "ExecuteFrameUnit.h"
#include "ReportViewUnit.h"
#include "ScreenPictures.h"

#include <QComboBox>

namespace {
// One view: its group level, its entry design and its search columns.
struct TViewDesign {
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

const TViewDesign SessionsByServer{"COMPUTER",
                                   "$!COMPUTER!$",
                                   ComputerPicture,
                                   "$!USER_NAME!$",
                                   "Session ID: $!SESSION_ID!$",
                                   "SESSION_ID",
                                   UserPicture,
                                   {"COMPUTER", "USER_NAME", "SESSION_ID"}};
const TViewDesign SessionsByUser{"USER_NAME",
                                 "$!USER_NAME!$",
                                 UserPicture,
                                 "$!COMPUTER!$",
                                 "Session ID: $!SESSION_ID!$",
                                 "COMPUTER",
                                 ComputerPicture,
                                 {"USER_NAME", "COMPUTER", "SESSION_ID"}};
const TViewDesign ProcessesByServer{"COMPUTER",
                                    "$!COMPUTER!$",
                                    ComputerPicture,
                                    "$!PROCESS_NAME!$",
                                    "$!USER_NAME!$ ($Session ID: !SESSION_ID!$)",
                                    "",
                                    ProcessPicture,
                                    {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"}};
const TViewDesign ProcessesByUser{"USER_NAME",
                                  "$!USER_NAME!$",
                                  UserPicture,
                                  "$!PROCESS_NAME!$",
                                  "$!COMPUTER!$\r\n$Session ID:!SESSION_ID!$",
                                  "",
                                  ProcessPicture,
                                  {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"}};
const TViewDesign ProcessesByProcess{"PROCESS_NAME",
                                     "$!PROCESS_NAME!$",
                                     ProcessPicture,
                                     "$!USER_NAME!$ $(Session ID:!SESSION_ID!)$",
                                     "$!COMPUTER!$\r\n$!PROCESS_NAME!$",
                                     "",
                                     UserPicture,
                                     {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"}};

void Design(TReportView* poReport, const TViewDesign& view)
{
    poReport->ClearDesigns();
    TDesignItem* group = poReport->DesignAddIndex(QString::fromUtf8(view.sGroupIndex));
    group->Title = QString::fromUtf8(view.sGroupTitle);
    group->ImagePath = ProgramPath(QString::fromUtf8(view.sGroupImage));
    TDesignItem* entry = poReport->DesignItem;
    entry->Title = QString::fromUtf8(view.sTitle);
    entry->Description = QString::fromUtf8(view.sDescription);
    entry->ImagePath = ProgramPath(QString::fromUtf8(view.sImage));
    entry->Index = QString::fromUtf8(view.sIndex);
    for (const char* sColumn : view.sSearch)
        poReport->DesignAddSearch(QString::fromUtf8(sColumn));
    poReport->ApplyDesign();
}
} // namespace

void TExecuteFrame::DesignSessionsByServer() { Design(ReportView, SessionsByServer); }
void TExecuteFrame::DesignSessionsByUser() { Design(ReportView, SessionsByUser); }
void TExecuteFrame::DesignProcessesByServer() { Design(ReportView, ProcessesByServer); }
void TExecuteFrame::DesignProcessesByUser() { Design(ReportView, ProcessesByUser); }
void TExecuteFrame::DesignProcessesByProcess() { Design(ReportView, ProcessesByProcess); }

void TExecuteFrame::ApplyView()
{
    switch (ViewComboBox->currentIndex()) {
    case 0:
        DesignSessionsByServer();
        break;
    case 1:
        DesignSessionsByUser();
        break;
    case 2:
        DesignProcessesByServer();
        break;
    case 3:
        DesignProcessesByUser();
        break;
    case 4:
        DesignProcessesByProcess();
        break;
    default:
        break;
    }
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

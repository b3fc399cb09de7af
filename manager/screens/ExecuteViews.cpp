// TExecuteFrame: the five views over the listing rows and the search box. The
// views are the rows of the view table (SessionViewTable.cpp), in the order of
// ViewComboBox.
#include "CaptionEditUnit.h"
#include "ExecuteFrameUnit.h"
#include "ReportViewUnit.h"
#include "ScreenPictures.h"
#include "session/SessionViewTable.h"

#include <QComboBox>

namespace {
// The chosen view, or null while none is chosen.
const TViewDesign* ChosenView(int iIndex)
{
    const std::span<const TViewDesign> views = ViewTable();
    return iIndex >= 0 && size_t(iIndex) < views.size() ? &views[size_t(iIndex)] : nullptr;
}

void Design(TReportView* poReport, const TViewDesign& view)
{
    DesignView(*poReport, view, ProgramPath(QString()));
}
} // namespace

QStringList TExecuteFrame::ViewNames()
{
    QStringList names;
    for (const TViewDesign& view : ViewTable())
        names.append(QString::fromUtf8(view.sName));
    return names;
}

TOptionSet TExecuteFrame::ViewOptions() const
{
    const TViewDesign* view = ChosenView(ViewComboBox->currentIndex());
    return view ? view->eOptions : TOptionSet::SessionViews;
}

void TExecuteFrame::DesignSessionsByServer() { Design(ReportView, ViewTable()[0]); }
void TExecuteFrame::DesignSessionsByUser() { Design(ReportView, ViewTable()[1]); }
void TExecuteFrame::DesignProcessesByServer() { Design(ReportView, ViewTable()[2]); }
void TExecuteFrame::DesignProcessesByUser() { Design(ReportView, ViewTable()[3]); }
void TExecuteFrame::DesignProcessesByProcess() { Design(ReportView, ViewTable()[4]); }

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
    // Ticks the search hides are not acted on; none left shown, nothing to run.
    UpdateOptionsEnabled();
}

// TExecuteFrame: gathering requests, running them with the executor, the
// progress display and the option row. What each operation does is a row of
// the table in OperationTable.cpp.
#include "BusyIconUnit.h"
#include "CaptionEditUnit.h"
#include "ExecuteFrameTexts.h"
#include "ExecuteFrameUnit.h"
#include "MasterRegistryUnit.h"
#include "PluginExecuteUnit.h"
#include "ReportFieldUnit.h"
#include "ReportViewUnit.h"
#include "session/ListingAnswerUnit.h"
#include "session/LocalTimeText.h"
#include "session/SessionTexts.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
using namespace ExecuteText;
using namespace SessionText;
QString Text(const char* s) { return QString::fromUtf8(s); }
} // namespace

void TExecuteFrame::ExecuteOperation(const QString& sAction)
{
    ExecuteOperation(sAction, OnGatherTarget ? OnGatherTarget(this) : TSessionTarget());
}

void TExecuteFrame::ExecuteOperation(const QString& sAction, const TSessionTarget& Target)
{
    LogSearchEdit->SetText(QString());
    PluginExecute->CancelAll();
    PluginExecute->Clear();
    HoldAutoRefresh();

    const TOperation& operation = OperationOf(sAction);
    if (!operation.bOnTicked) {
        bRefreshNeeded = true;
        SetAutoRefreshTarget(Target);
    }
    const int iQueued =
        operation.bOnTicked ? QueueTicked(operation, Target.Credentials) : QueueComputers(Target);

    ShowBusy(Text(Connecting));
    PluginExecute->Start(sAction);
    ApplyView();
    ClearLog();
    ReportView->RefreshFilter(true);
    ReportView->AddData(QString(), Text(ReportHeader), true);

    // Nothing queued means no event will ever come: finish at once rather than
    // stay busy until "Close".
    if (iQueued == 0)
        FinishOperation(sAction);
}

int TExecuteFrame::QueueComputers(const TSessionTarget& Target)
{
    const TCredentials& c = Target.Credentials;
    for (const QString& sName : Target.Computers)
        SetListingValues(*PluginExecute->AddRequest(sName, c.UserName, c.Password, c.Domain));
    return int(Target.Computers.size());
}

int TExecuteFrame::QueueTicked(const TOperation& Operation, const TCredentials& Credentials)
{
    const QString sTitle = Text(TitlePrefix) + LocalTimeText();
    const QString sComputer = Text(VANTOR_COLUMN_COMPUTER);
    const int iTicked = ReportView->GetSelectedCount();
    for (int i = 0; i < iTicked; ++i) {
        const TReportItem* row = ReportView->GetSelection(i)->ReportItem();
        TPluginRequest* request =
            PluginExecute->AddRequest(FieldOf(ReportView, row, sComputer), Credentials.UserName,
                                      Credentials.Password, Credentials.Domain);
        SetRequestValues(
            *request, Operation,
            [this, row](const QString& sColumn) { return FieldOf(ReportView, row, sColumn); },
            sMainMessage, sTitle);
    }
    return iTicked;
}

void TExecuteFrame::FinishOperation(const QString& sAction)
{
    if (!OperationOf(sAction).bOnTicked) {
        bRefreshNeeded = false;
    } else if (bRefreshNeeded) {
        // A listing was cut short by this command: list again, and leave the
        // status bar to the new listing.
        RefreshList(false);
        return;
    }
    oRefreshSchedule.SetHeld(false);
    ShowIdle();
}

void TExecuteFrame::SendMessage(const QString& sMessage)
{
    sMainMessage = sMessage;
    ExecuteOperation(Text(VANTOR_ACTION_SEND_MESSAGE));
}

void TExecuteFrame::RefreshList(bool bClearSearch)
{
    if (bClearSearch)
        SearchEdit->SetText(QString());
    ReportView->ClearData();
    ReportView->ClearDisplayList();
    oBook.ForgetSessions();
    ExecuteOperation(Text(VANTOR_ACTION_LIST));
}

void TExecuteFrame::UpdateOptionsEnabled()
{
    const bool bSelected = ReportView->GetSelectedCount() > 0;
    OptionComboBox->setEnabled(bSelected);
    OptionExecuteButton->setEnabled(bSelected);
}

void TExecuteFrame::UpdateOptions()
{
    UpdateOptionsEnabled();
    OptionComboBox->clear();
    for (const TOperation* option : OptionsOf(ViewOptions()))
        OptionComboBox->addItem(Text(option->sOption));
    OptionComboBox->setCurrentIndex(0);
}

void TExecuteFrame::DoExecuteOption()
{
    const std::vector<const TOperation*> options = OptionsOf(ViewOptions());
    const int iChosen = OptionComboBox->currentIndex();
    // A view with one option runs it whatever the list shows.
    const TOperation* chosen = nullptr;
    if (options.size() == 1)
        chosen = options.front();
    else if (iChosen >= 0 && size_t(iChosen) < options.size())
        chosen = options[size_t(iChosen)];
    if (chosen == nullptr)
        return;
    if (chosen->bAsksMessage)
        ShowSendMessageFrame();
    else
        ExecuteOperation(Text(chosen->sAction));
}

void TExecuteFrame::ShowBusy(const QString& Text)
{
    BusyIcon->show();
    StatusLabel->setText(Text);
    StatusLabel->show();
    RefreshButton->setEnabled(false);
}

void TExecuteFrame::ShowIdle()
{
    BusyIcon->hide();
    StatusLabel->hide();
    RefreshButton->setEnabled(true);
}

void TExecuteFrame::DoClose()
{
    PluginExecute->CancelAll();
    HoldAutoRefresh();
    // Nothing is listed any more: no round until the next listing, and the
    // masters of this session end.
    SetAutoRefreshTarget(TSessionTarget());
    oRefreshSchedule.SetHeld(false);
    poMasters->EndAll();
    oBook.Clear();
    ShowIdle();
    emit Closed();
}

void TExecuteFrame::ShowSendMessageFrame() { emit MessageWanted(); }
void TExecuteFrame::DoResetSession() { ExecuteOperation(Text(VANTOR_ACTION_DISCONNECT_SESSION)); }
void TExecuteFrame::DoLogoffSession() { ExecuteOperation(Text(VANTOR_ACTION_LOGOFF_SESSION)); }
void TExecuteFrame::DoKillProcess() { ExecuteOperation(Text(VANTOR_ACTION_KILL_PROCESS)); }

void TExecuteFrame::PluginExecuteData(const QString& Action, const QString& Computer,
                                      const QString& Data)
{
    const qsizetype iMarker = FindFailureMarker(Data);
    const QString sWords =
        iMarker >= 0 ? Data.mid(iMarker + qsizetype(strlen(ErrorMarker))) : QString();
    // What the automatic refresh finds next is weighed against this listing.
    if (!OperationOf(Action).bOnTicked)
        oRefreshSchedule.RecordOutcome(Computer, sWords);
    if (iMarker >= 0) {
        AddLog(true, Computer + Text(LogDash) + sWords);
        // The last command of a run failed: the listing the run owes comes first.
        const QString sListing = ListingBeforeFailure(Data, iMarker);
        if (!sListing.isEmpty())
            UpdateRows(Computer, sListing);
        return;
    }
    AddLog(false, Computer + Text(OperationComplete));
    // More commands follow for this computer; the last one brings its rows.
    if (Data == QLatin1String(CommandDone))
        return;
    UpdateRows(Computer, Data);
}

void TExecuteFrame::UpdateRows(const QString& Computer, const QString& sListing)
{
    ReportView->UpdateRows(Computer, ReadListing(Computer, sListing));
    ReportView->RefreshFilter(true);
    // The rebuild dropped the ticks without telling anyone: keep the option row
    // from offering a command on nothing.
    UpdateOptionsEnabled();
}

void TExecuteFrame::PluginExecuteProgress(const QString& Action, const QString&, int Position,
                                          int Total)
{
    ShowBusy(ProgressText(Action, Position, Total));
}

void TExecuteFrame::PluginExecuteAllComplete(const QString& Action) { FinishOperation(Action); }

// TExecuteFrame: gathering requests, running them with the executor, the
// progress display and the option row. What each operation does is a row of
// the table in OperationTable.cpp.
#include "BusyIconUnit.h"
#include "CaptionEditUnit.h"
#include "ExecuteFrameTexts.h"
#include "ExecuteFrameUnit.h"
#include "HostTextUnit.h"
#include "MasterRegistryUnit.h"
#include "PluginExecuteUnit.h"
#include "ReportFieldUnit.h"
#include "ReportViewUnit.h"
#include "SettingsUnit.h"
#include "session/ListingAnswerUnit.h"
#include "session/LocalTimeText.h"
#include "session/SessionTexts.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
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
    oTally.Begin(Text(operation.sProgress));
    if (!operation.bOnTicked) {
        bRefreshNeeded = true;
        iListingServers = Target.Computers.size();
        iListingAnswers = 0;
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
    const std::vector<const TDisplayItem*> ticked = ShownTicks();
    for (const TDisplayItem* entry : ticked) {
        const TReportItem* row = entry->ReportItem();
        const auto field = [this, row](const QString& sColumn) {
            return FieldOf(ReportView, row, sColumn);
        };
        const QString sName = field(sComputer);
        TPluginRequest* request = PluginExecute->AddRequest(
            sName, Credentials.UserName, Credentials.Password, Credentials.Domain);
        SetRequestValues(*request, Operation, field, sMainMessage, sTitle);
        oTally.Queue(sName, CommandTarget(Operation, field));
    }
    return int(ticked.size());
}

std::vector<const TDisplayItem*> TExecuteFrame::ShownTicks() const
{
    std::vector<const TDisplayItem*> shown;
    const int iTicked = ReportView->GetSelectedCount();
    for (int i = 0; i < iTicked; ++i) {
        const TDisplayItem* entry = ReportView->GetSelection(i);
        // A tick the search hides is no order: the command does what the list shows.
        if (entry->MatchFlag())
            shown.push_back(entry);
    }
    return shown;
}

void TExecuteFrame::ConfirmThenExecute(const TOperation& Operation)
{
    const QString sAction = Text(Operation.sAction);
    if (Operation.sConfirmVerb == nullptr || !LoadConfirmCommands()) {
        ExecuteOperation(sAction);
        FocusReport();
        return;
    }
    std::vector<TCommandEntry> entries;
    const QString sComputer = Text(VANTOR_COLUMN_COMPUTER);
    const QString sUser = Text(VANTOR_COLUMN_USER_NAME);
    for (const TDisplayItem* entry : ShownTicks())
        entries.push_back({FieldOf(ReportView, entry->ReportItem(), sComputer),
                           FieldOf(ReportView, entry->ReportItem(), sUser)});
    auto* box = new QMessageBox(QMessageBox::Question, window()->windowTitle(),
                                ConfirmationText(Operation, entries), QMessageBox::NoButton, this);
    box->setObjectName("ConfirmBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Return confirms, Escape cancels.
    QPushButton* yes = box->addButton(Text(Operation.sConfirmVerb), QMessageBox::AcceptRole);
    box->setEscapeButton(box->addButton(QMessageBox::Cancel));
    box->setDefaultButton(yes);
    connect(box, &QMessageBox::finished, this, [this, box, yes, sAction] {
        if (box->clickedButton() == yes)
            ExecuteOperation(sAction);
        // The command's end may untick everything and disable "Execute".
        FocusReport();
    });
    box->open();
}

void TExecuteFrame::FinishOperation(const QString& sAction)
{
    // A run of commands ends with one line per computer.
    for (const TCommandTally::TLine& line : oTally.Summary())
        AddLog(line.bFailed, line.sText);
    oTally.Begin(QString());
    if (!OperationOf(sAction).bOnTicked) {
        bRefreshNeeded = false;
        // An empty main tab says nothing; the status tab says why.
        if (iListingServers > 0 && iListingAnswers == 0 &&
            PageControl1->currentWidget() != TabSheet2) {
            PageControl1->setCurrentWidget(TabSheet2);
            if (isVisible())
                FocusReport();
        }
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

void TExecuteFrame::OpenListing()
{
    PageControl1->setCurrentWidget(TabSheet1);
    RefreshList(true);
}

void TExecuteFrame::FocusReport()
{
    if (PageControl1->currentWidget() == TabSheet2)
        LogReportView->setFocus(Qt::OtherFocusReason);
    else
        ReportView->setFocus(Qt::OtherFocusReason);
}

void TExecuteFrame::UpdateOptionsEnabled()
{
    const bool bSelected = !ShownTicks().empty();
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
    if (chosen->bAsksMessage) {
        ShowSendMessageFrame();
        return;
    }
    // The keyboard goes back to the report, also when the question is declined.
    ConfirmThenExecute(*chosen);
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
    const bool bCommand = OperationOf(Action).bOnTicked;
    // What the automatic refresh finds next is weighed against this listing.
    if (!bCommand)
        oRefreshSchedule.RecordOutcome(Computer, sWords);
    if (iMarker >= 0) {
        AddLog(true, bCommand ? oTally.Answer(Computer, TrimBlanks(sWords))
                              : Computer + Text(LogDash) + sWords);
        // The last command of a run failed: the listing the run owes comes first.
        const QString sListing = ListingBeforeFailure(Data, iMarker);
        if (!sListing.isEmpty())
            UpdateRows(Computer, sListing);
        return;
    }
    // A command's success is counted for its computer's line at the end.
    if (bCommand) {
        oTally.Answer(Computer, QString());
    } else {
        AddLog(false, Computer + Text(OperationComplete));
        ++iListingAnswers;
    }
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

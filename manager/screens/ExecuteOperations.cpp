// TExecuteFrame: gathering requests, running them with the executor, the
// progress display and the option row.
#include "BusyIconUnit.h"
#include "CaptionEditUnit.h"
#include "ComputerFrameUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ExecuteFrameTexts.h"
#include "ExecuteFrameUnit.h"
#include "ListingAnswerUnit.h"
#include "LocalTimeText.h"
#include "PluginExecuteUnit.h"
#include "ReportViewUnit.h"
#include "ScreenReferences.h"
#include "SendMessageFrameUnit.h"
#include "SplitToListUnit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace {
using namespace ExecuteText;
QString Text(const char* s) { return QString::fromUtf8(s); }

// Row fields of the listing, by position (0 is the row's target).
enum { fComputer = 1, fProcessId = 3, fSessionId = 4, fUserName = 5 };
// Row field of the browsing screen's rows that holds the computer name.
enum { fBrowsedComputer = 2 };

void AppendOnce(QStringList& List, const QString& sName)
{
    if (!List.contains(sName, Qt::CaseInsensitive))
        List.append(sName);
}

bool IsProcessView(int iView) { return iView >= 2; }
} // namespace

QString TExecuteFrame::ProgressText(const QString& sAction, int Position, int Total)
{
    const char* sWord = ResettingSession;
    if (sAction == Text(List))
        sWord = GettingList;
    else if (sAction == Text(KillProcess))
        sWord = KillingProcess;
    else if (sAction == Text(LogoffSession))
        sWord = LoggingOff;
    else if (sAction == Text(ExecuteText::SendMessage))
        sWord = SendingMessage;
    // Halves go to the even neighbour: 12.5 gives 12, 37.5 gives 38.
    const double fPercent = Total > 0 ? double(Position) / double(Total) * 100.0 : 0.0;
    const long iPercent = std::lrint(fPercent);
    return Text(sWord) + Text(ProgressDash) + QString::number(iPercent) + Text(ProgressSuffix);
}

void TExecuteFrame::ExecuteOperation(const QString& sAction)
{
    LogSearchEdit->SetText(QString());
    PluginExecute->CancelAll();
    PluginExecute->Clear();

    QStringList names;
    {
        QStringList typed;
        SplitToList(ComputerSelectionFrame->ComputerEdit->Text(), QLatin1Char(','), typed);
        for (const QString& sName : typed)
            AppendOnce(names, sName);
        TReportView* browsed = ComputerFrame->ReportView;
        for (int i = 0; i < browsed->GetSelectedCount(); ++i)
            AppendOnce(names, browsed->GetSelection(i)->ReportItem->Value(fBrowsedComputer));
    }
    const QString sUser = ComputerSelectionFrame->UsernameEdit->text();
    const QString sPassword = ComputerSelectionFrame->PasswordEdit->text();
    const QString sDomain = ComputerSelectionFrame->DomainNameEdit->text();

    int iQueued = 0;
    if (sAction == Text(List)) {
        bRefreshNeeded = true;
        for (const QString& sName : names) {
            PluginExecute->AddRequest(sName, sUser, sPassword, sDomain);
            ++iQueued;
        }
    } else {
        const QString sTitle = Text(TitlePrefix) + LocalTimeText();
        for (int i = 0; i < ReportView->GetSelectedCount(); ++i) {
            const TReportItem* row = ReportView->GetSelection(i)->ReportItem;
            TPluginRequest* request =
                PluginExecute->AddRequest(row->Value(fComputer), sUser, sPassword, sDomain);
            request->SetValue(Text(ProcessId), row->Value(fProcessId));
            request->SetValue(Text(SessionId), row->Value(fSessionId));
            request->SetValue(Text(Message), sMainMessage);
            request->SetValue(Text(Title), sTitle);
            request->SetValue(Text(UserName), row->Value(fUserName));
            ++iQueued;
        }
    }

    ShowBusy(Text(Connecting));
    PluginExecute->Start(sAction);
    ApplyView();
    ClearLog();
    ReportView->RefreshFilter(true);
    ReportView->AddData(QString(), Text(ListingHeader), true);

    // Nothing queued means no event will ever come: finish at once rather than
    // stay busy until "Close".
    if (iQueued == 0) {
        if (sAction == Text(List)) {
            bRefreshNeeded = false;
            ShowIdle();
        } else if (bRefreshNeeded) {
            RefreshList(false);
        } else {
            ShowIdle();
        }
    }
}

void TExecuteFrame::SendMessage(const QString& sMessage)
{
    sMainMessage = sMessage;
    ExecuteOperation(Text(ExecuteText::SendMessage));
}

void TExecuteFrame::RefreshList(bool bClearSearch)
{
    if (bClearSearch)
        SearchEdit->SetText(QString());
    ReportView->ClearData();
    ReportView->ClearDisplayList();
    ExecuteOperation(Text(List));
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
    if (IsProcessView(ViewComboBox->currentIndex()))
        for (const char* sOption : ProcessOptions)
            OptionComboBox->addItem(Text(sOption));
    else
        for (const char* sOption : SessionOptions)
            OptionComboBox->addItem(Text(sOption));
    OptionComboBox->setCurrentIndex(0);
}

void TExecuteFrame::DoExecuteOption()
{
    if (IsProcessView(ViewComboBox->currentIndex())) {
        DoKillProcess();
        return;
    }
    switch (OptionComboBox->currentIndex()) {
    case 0:
        ShowSendMessageFrame();
        break;
    case 1:
        DoResetSession();
        break;
    case 2:
        DoLogoffSession();
        break;
    default:
        break;
    }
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
    ShowIdle();
    ShowFrame(ComputerSelectionFrame);
}

void TExecuteFrame::ShowSendMessageFrame() { ShowFrame(SendMessageFrame); }
void TExecuteFrame::DoResetSession() { ExecuteOperation(Text(DisconnectSession)); }
void TExecuteFrame::DoLogoffSession() { ExecuteOperation(Text(LogoffSession)); }
void TExecuteFrame::DoKillProcess() { ExecuteOperation(Text(KillProcess)); }

void TExecuteFrame::PluginExecuteData(const QString&, const QString& Computer, const QString& Data)
{
    const qsizetype iMarker = FindFailureMarker(Data);
    if (iMarker >= 0) {
        AddLog(true, Computer + Text(LogDash) + Data.mid(iMarker + qsizetype(strlen(ErrorMarker))));
        return;
    }
    AddLog(false, Computer + Text(OperationComplete));
    ReportView->UpdateData(Computer, QuoteListingNames(Data), true);
    ReportView->RefreshFilter(true);
    // The rebuild dropped the ticks without telling anyone: keep the option row
    // from offering a command on nothing.
    UpdateOptionsEnabled();
}

void TExecuteFrame::PluginExecuteComplete(const QString& Action, const QString&, int Position,
                                          int Total)
{
    ShowBusy(ProgressText(Action, Position, Total));
}

void TExecuteFrame::PluginExecuteAllComplete(const QString& Action)
{
    if (Action == Text(List)) {
        bRefreshNeeded = false;
    } else if (bRefreshNeeded) {
        // A listing was cut short by this command: list again, and leave the
        // status bar to the new listing.
        RefreshList(false);
        return;
    }
    ShowIdle();
}

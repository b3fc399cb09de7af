// TExecuteFrame: the automatic refresh. Every few seconds the servers of the
// latest listing are listed again on an executor of the refresh's own, each
// server's answer replacing only that server's rows; which servers a round
// asks and what reaches the log is decided by TRefreshSchedule.
//
// The administrator's operations come first: one that starts cancels the
// refresh's work in flight (whose answers, made before the command acted,
// would bring back what it removed), and no round starts until it has
// ended; the refresh never touches the administrator's executor.
#include "ExecuteFrameTexts.h"
#include "ExecuteFrameUnit.h"
#include "FrameLook.h"
#include "PluginExecuteUnit.h"
#include "ReportViewUnit.h"
#include "SecretMemoryUnit.h"
#include "session/ListingAnswerUnit.h"
#include "session/SessionTexts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <cstring>

namespace {
using namespace ExecuteText;
using namespace SessionText;
QString Text(const char* s) { return QString::fromUtf8(s); }
} // namespace

void TExecuteFrame::BuildAutoRefresh()
{
    // At the right end of the header bar: the tool row below and the status
    // bar have no room left that would not move or cut what they hold.
    auto* header = new QHBoxLayout(Panel2);
    header->setContentsMargins(0, 2, 4, 2);
    header->addStretch(1);
    AutoRefreshComboBox = new QComboBox(Panel2);
    AutoRefreshComboBox->setObjectName("AutoRefreshComboBox");
    FrameLook::SetPixelSize(AutoRefreshComboBox, 11);
    header->addWidget(AutoRefreshComboBox);
    for (const TAutoRefreshChoice& choice : AutoRefreshChoices)
        AutoRefreshComboBox->addItem(Text(choice.sText), choice.iSeconds);
    AutoRefreshComboBox->setToolTip(Text(AutoRefreshTip));
    AutoRefreshComboBox->setAccessibleName(Text(AutoRefreshTip));
    AutoRefreshComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    AutoRefreshComboBox->setCurrentIndex(0);
    connect(AutoRefreshComboBox, &QComboBox::currentIndexChanged, this,
            [this] { AutoRefreshComboBoxChange(); });

    AutoRefreshTimer = new QTimer(this);
    AutoRefreshTimer->setObjectName("AutoRefreshTimer");
    connect(AutoRefreshTimer, &QTimer::timeout, this, [this] { AutoRefreshTimerTimer(); });

    AutoRefreshExecute = new TPluginExecute(this);
    AutoRefreshExecute->setObjectName("AutoRefreshExecute");
    AutoRefreshExecute->SetMasterRegistry(poMasters);
    AutoRefreshExecute->OnData = [this](TPluginExecute*, const QString&, const QString& Computer,
                                        const QString& Data) {
        AutoRefreshExecuteData(Computer, Data);
    };
    AutoRefreshExecute->OnComplete = [this](TPluginExecute*, const QString&,
                                            const QString& Computer, int,
                                            int) { AutoRefreshExecuteComplete(Computer); };
}

void TExecuteFrame::AutoRefreshComboBoxChange()
{
    SetAutoRefreshInterval(AutoRefreshComboBox->currentData().toInt());
}

void TExecuteFrame::AutoRefreshTimerTimer() { DoAutoRefresh(); }

void TExecuteFrame::SetAutoRefreshInterval(int iSeconds)
{
    if (iSeconds <= 0) {
        AutoRefreshTimer->stop();
        return;
    }
    AutoRefreshTimer->start(iSeconds * 1000);
}

void TExecuteFrame::SetAutoRefreshTarget(const TSessionTarget& Target)
{
    WipeText(oRefreshCredentials.Password);
    oRefreshCredentials =
        TCredentials{Target.Credentials.UserName, DeepCopy(Target.Credentials.Password),
                     Target.Credentials.Domain};
    oRefreshSchedule.SetServers(Target.Computers);
}

void TExecuteFrame::HoldAutoRefresh()
{
    AutoRefreshExecute->CancelAll();
    oRefreshSchedule.CancelInFlight();
    oRefreshSchedule.SetHeld(true);
}

void TExecuteFrame::DoAutoRefresh()
{
    const QStringList round = oRefreshSchedule.TakeRound();
    if (round.isEmpty())
        return;
    // A run that has ended starts its counts afresh.
    if (!AutoRefreshExecute->Running())
        AutoRefreshExecute->Clear();
    const TCredentials& c = oRefreshCredentials;
    for (const QString& sServer : round)
        SetListingValues(
            *AutoRefreshExecute->AddRequest(sServer, c.UserName, c.Password, c.Domain));
    AutoRefreshExecute->StartMore(Text(VANTOR_ACTION_LIST));
}

void TExecuteFrame::AutoRefreshExecuteData(const QString& Computer, const QString& Data)
{
    const qsizetype iMarker = FindFailureMarker(Data);
    if (iMarker >= 0) {
        const QString sWords = Data.mid(iMarker + qsizetype(std::strlen(ErrorMarker)));
        if (oRefreshSchedule.RecordOutcome(Computer, sWords))
            AddLog(true, Computer + Text(LogDash) + sWords);
        // As a manual Refresh shows a server that does not answer: no rows,
        // rather than rows that are no longer true.
        ReportView->DeleteData(Computer);
        oBook.Forget(Computer);
        ReportView->RefreshFilter(true);
        UpdateOptionsEnabled();
        return;
    }
    if (oRefreshSchedule.RecordOutcome(Computer, QString()))
        AddLog(false, Computer + Text(OperationComplete));
    UpdateRows(Computer, Data);
}

void TExecuteFrame::AutoRefreshExecuteComplete(const QString& Computer)
{
    oRefreshSchedule.Done(Computer);
}

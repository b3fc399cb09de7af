// TExecuteFrame: the host key of a server whose status entry was opened. ssh
// reads it on a thread of its own (it may take ssh's connect time-out), an
// unknown key is trusted only on the administrator's yes, and a changed one
// only gets its place on record named.
#include "BusyIconUnit.h"
#include "ExecuteFrameUnit.h"
#include "HostKeyTrustUnit.h"
#include "ReportFieldUnit.h"
#include "ReportViewUnit.h"
#include "session/HostKeyOffer.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <memory>

namespace {

const char kReading[] = "Reading the host key of %1...";
const char kTrusting[] = "Trusting the host key of %1...";
const char kTrustButton[] = "Trust";
const char kMessageColumn[] = "MESSAGE";

// Runs Work on a thread of its own and Done with its result on Receiver's
// thread, unless Receiver has gone by then. The thread ends itself.
template <typename TResult, typename TWork, typename TDone>
void RunAside(QObject* Receiver, TWork Work, TDone Done)
{
    auto result = std::make_shared<TResult>();
    QThread* thread = QThread::create([result, Work] { *result = Work(); });
    QObject::connect(thread, &QThread::finished, Receiver, [result, Done] { Done(*result); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace

std::string TExecuteFrame::HostKeyUser() const
{
    QString sUser = oRefreshCredentials.UserName;
    if (!sUser.isEmpty() && !oRefreshCredentials.Domain.isEmpty())
        sUser = oRefreshCredentials.Domain + QLatin1Char('\\') + sUser;
    return sUser.toStdString();
}

// The busy state is borrowed only when no operation shows it, and given
// back only while it still says what it said.
void TExecuteFrame::ShowHostKeyBusy(const QString& sText)
{
    if (BusyIcon->isHidden())
        ShowBusy(sText);
}

void TExecuteFrame::EndHostKeyBusy(const QString& sText)
{
    if (!BusyIcon->isHidden() && StatusLabel->text() == sText)
        ShowIdle();
}

void TExecuteFrame::LogEntryActivated(TDisplayItem* poItem)
{
    if (!poItem || !poItem->ReportItem())
        return;
    const THostKeyOffer offer = HostKeyOfferFor(
        FieldOf(LogReportView, poItem->ReportItem(), QString::fromUtf8(kMessageColumn)));
    if (offer.Kind != THostKeyOfferKind::None)
        DoCheckHostKey(offer.sComputer);
}

void TExecuteFrame::DoCheckHostKey(const QString& sComputer)
{
    if (bHostKeyBusy)
        return;
    bHostKeyBusy = true;
    const QString sBusy = QString::fromUtf8(kReading).arg(sComputer);
    ShowHostKeyBusy(sBusy);
    const std::string computer = sComputer.toStdString(), user = HostKeyUser();
    RunAside<THostKeyCheck>(
        this, [computer, user] { return CheckHostKey(computer, user); },
        [this, sComputer, sBusy](const THostKeyCheck& Check) {
            bHostKeyBusy = false;
            EndHostKeyBusy(sBusy);
            HostKeyChecked(sComputer, Check);
        });
}

void TExecuteFrame::HostKeyChecked(const QString& sComputer, const THostKeyCheck& Check)
{
    if (Check.State != THostKeyCheck::TState::Unknown) {
        const THostKeyLogLine line = HostKeyCheckLine(sComputer, Check);
        AddLog(line.bError, line.sMessage, line.sWords);
        LogReportView->setFocus(Qt::OtherFocusReason);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, window()->windowTitle(),
                                HostKeyQuestion(sComputer, Check), QMessageBox::NoButton, this);
    box->setObjectName("HostKeyBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Trusting takes a deliberate press: Return and Escape both cancel.
    QPushButton* trust = box->addButton(QString::fromUtf8(kTrustButton), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, trust, sComputer, Check] {
        if (box->clickedButton() == trust)
            DoTrustHostKey(sComputer, Check);
        LogReportView->setFocus(Qt::OtherFocusReason);
    });
    box->open();
}

void TExecuteFrame::DoTrustHostKey(const QString& sComputer, const THostKeyCheck& Check)
{
    if (bHostKeyBusy)
        return;
    bHostKeyBusy = true;
    const QString sBusy = QString::fromUtf8(kTrusting).arg(sComputer);
    ShowHostKeyBusy(sBusy);
    struct TTrust {
        int Error = 0;
        std::string File;
    };
    const std::string computer = sComputer.toStdString(), user = HostKeyUser();
    RunAside<TTrust>(
        this,
        [computer, user, Check] {
            TTrust trust;
            trust.Error = TrustHostKey(computer, user, Check, trust.File);
            return trust;
        },
        [this, sComputer, Check, sBusy](const TTrust& Trust) {
            bHostKeyBusy = false;
            EndHostKeyBusy(sBusy);
            const THostKeyLogLine line =
                HostKeyTrustLine(sComputer, Check, Trust.Error, QString::fromStdString(Trust.File));
            AddLog(line.bError, line.sMessage, line.sWords);
        });
}

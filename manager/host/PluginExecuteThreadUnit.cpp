#include "PluginExecuteThreadUnit.h"

#include "NetConnectUnit.h"
#include "SecretMemoryUnit.h"

#include <exception>

namespace {
const QString kDomainSeparator = QStringLiteral("\\");
// A worker that fails outside the plug-in's own answers reports it like one.
const QString kWorkerFailure = QStringLiteral("ERROR: %1 failed for %2: %3");
const QString kUnknownFailure = QStringLiteral("unknown error");
const QString kStepStart = QStringLiteral("The start event");
const QString kStepConnect = QStringLiteral("The share connection");
const QString kStepPlugin = QStringLiteral("The plug-in call");
const QString kStepDisconnect = QStringLiteral("The share disconnection");

// A computer whose credentials were refused answers as the plug-in does for a
// server it cannot reach, after the blank of a cleared request.
const QString kConnectFailure = QStringLiteral(" " VANTOR_OPEN_FAILED "%1)");

// OnStart's position: a computer's place in the run is known only when it completes.
constexpr int kStartPosition = 0;

std::atomic<int> iLiveWorkers{0};

QString DescribeCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return kUnknownFailure;
    }
}
}

TPluginExecuteThread::TPluginExecuteThread(
    const QString& PluginPath, const QString& Action, const QString& Computer,
    std::unique_ptr<TPluginRequestContainer> RequestContainer,
    std::shared_ptr<TMasterRegistry> Masters, TNetConnectFunction fConnect,
    TNetDisconnectFunction fDisconnect, bool bAnnounceFollowing)
    : TPluginThread(PluginPath, iLiveWorkers), sAction(Action), sComputer(Computer),
      poRequestContainer(std::move(RequestContainer)), poMasters(std::move(Masters)),
      fNetConnect(fConnect), fNetDisconnect(fDisconnect), bAnnounceFollowing(bAnnounceFollowing),
      iRequestCount(int(poRequestContainer->RequestList.size()))
{
}

int TPluginExecuteThread::LiveCount() { return iLiveWorkers.load(); }

void TPluginExecuteThread::Execute()
{
    QString sFailure;
    auto fGuard = [&](const QString& sWhat, const std::function<void()>& fStep) {
        try {
            fStep();
        } catch (...) {
            if (sFailure.isEmpty())
                sFailure = kWorkerFailure.arg(sWhat, sComputer, DescribeCurrentException());
        }
    };

    fGuard(kStepStart, [&] { DoStart(); });
    if (sFailure.isEmpty() && LoadPlugin()) {
        // Its hold on a master goes with it, on this thread, at the latest.
        TShareConnection connection;
        fGuard(kStepConnect, [&] {
            // Credentials that fail must not become the current user's own:
            // no call is made for this computer then.
            const int iError = ConnectShare(connection);
            if (iError != 0 &&
                (!connection.UserName().isEmpty() || !connection.Password().isEmpty()))
                sFailure = kConnectFailure.arg(iError);
        });
        if (sFailure.isEmpty())
            fGuard(kStepPlugin, [&] { RunRequests(); });
        // Clean-up, whatever happened above.
        poRequestContainer->RequestList.clear();
        fGuard(kStepDisconnect, [&] { DisconnectShare(connection); });
        UnloadPlugin();
    }
    // The screen learns of failures only from ERROR: answers; without this
    // one the computer would look as if it had nothing to say.
    if (!sFailure.isEmpty()) {
        sSyncData = sFailure;
        fGuard(QString(), [&] { DoData(); });
    }
}

void TPluginExecuteThread::RunRequests()
{
    const QByteArray sComputer8 = sComputer.toUtf8();
    const TRequestHandle h = RequestInit(sComputer8.constData());
    if (!h)
        return;
    try {
        const auto& requests = poRequestContainer->RequestList;
        for (size_t i = 0; i < requests.size(); ++i) {
            if (!bThreadActive.load())
                break;
            RunRequest(h, *requests[i], bAnnounceFollowing && i + 1 < requests.size());
        }
    } catch (...) {
        // The handle is freed also when a request fails half-way.
        try {
            RequestFree(h);
        } catch (...) {
        }
        throw;
    }
    RequestFree(h);
}

void TPluginExecuteThread::RunRequest(TRequestHandle h, const TPluginRequest& request,
                                      bool bMoreFollows)
{
    RequestClear(h);
    for (qsizetype i = 0; i < request.poNameList.size(); ++i) {
        const QByteArray sName = request.poNameList.at(i).toUtf8();
        const QByteArray sValue = request.poValueList.value(i).toUtf8();
        RequestSetValue(h, sName.constData(), sValue.constData());
    }
    // The password the computer was opened with, for a server's sudo; a
    // listing needs no rights, so it never gets it.
    if (!poRequestContainer->Password.isEmpty() &&
        sAction.compare(QLatin1String(VANTOR_ACTION_LIST), Qt::CaseInsensitive) != 0) {
        QByteArray sPassword = poRequestContainer->Password.toUtf8();
        RequestSetValue(h, VANTOR_VALUE_SUDO_PASSWORD, sPassword.constData());
        WipeBytes(sPassword);
    }
    // The account the computer was opened as: the plug-in reaches the
    // server as that account only, never as another one's master.
    if (!poRequestContainer->UserName.isEmpty()) {
        const QByteArray sAccount = poRequestContainer->UserName.toUtf8();
        RequestSetValue(h, VANTOR_VALUE_REMOTE_ACCOUNT, sAccount.constData());
    }
    if (bMoreFollows)
        RequestSetValue(h, VANTOR_VALUE_MORE_FOLLOWS, VANTOR_MORE_FOLLOWS_YES);
    const QByteArray sAction8 = sAction.toUtf8();
    const char* sOutput = nullptr;
    RequestExecute(h, sAction8.constData(), &sOutput);
    sSyncData = sOutput ? QString::fromUtf8(sOutput) : QString();
    DoData();
}

bool TPluginExecuteThread::BindFunctions()
{
    return Bind(RequestInit, VANTOR_REQUEST_INIT) &&
           Bind(RequestSetValue, VANTOR_REQUEST_SET_VALUE) &&
           Bind(RequestExecute, VANTOR_REQUEST_EXECUTE) &&
           Bind(RequestClear, VANTOR_REQUEST_CLEAR) && Bind(RequestFree, VANTOR_REQUEST_FREE);
}

int TPluginExecuteThread::ConnectShare(TShareConnection& Connection)
{
    TPluginRequestContainer& container = *poRequestContainer;
    if (!container.Domain.isEmpty())
        container.UserName = container.Domain + kDomainSeparator + container.UserName;
    Connection = TShareConnection(sComputer, container.UserName, container.Password, poMasters);
    return fNetConnect(Connection);
}

void TPluginExecuteThread::DisconnectShare(TShareConnection& Connection)
{
    fNetDisconnect(Connection);
}

void TPluginExecuteThread::DoStart()
{
    HandOff([this] {
        if (Owner->OnStart)
            Owner->OnStart(Owner, sAction, sComputer, kStartPosition, Owner->iComputerTotal);
    });
}

void TPluginExecuteThread::DoData()
{
    // A worker's failure answer beyond its requests counts for no request.
    const int iDone = iRequestsReported < iRequestCount ? 1 : 0;
    iRequestsReported += iDone;
    HandOff([this, iDone] {
        if (Owner->OnData)
            Owner->OnData(Owner, sAction, sComputer, sSyncData);
        // A handler that cancelled has silenced this worker.
        if (bThreadActive)
            Owner->RequestsDone(this, iDone);
    });
}

void TPluginExecuteThread::Complete() { Owner->WorkerComplete(this); }

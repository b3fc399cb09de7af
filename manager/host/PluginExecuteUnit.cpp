/*
 * Groups requests by computer and works the computers through a limited number of workers.
 * AddRequest collects into poComputerList, Start or StartMore moves the entries to poProcessList,
 * and StartNextWorker hands each to a thread of its own. Every WorkerComplete frees a place and
 * fills it from the queue until queue and running set are both empty, which raises OnAllComplete.
 * A changed iCancelCount tells a step that an event handler has cancelled the run meanwhile.
 */
#include "PluginExecuteUnit.h"

#include "HostTextUnit.h"
#include "MasterRegistryUnit.h"
#include "NetConnectUnit.h"
#include "PluginExecuteThreadUnit.h"
#include "ProgramFolderUnit.h"
#include "SecretMemoryUnit.h"

namespace {
const QString kActionPluginFile = QStringLiteral("/Plugins/Actions/Vantor.so");
}

TPluginRequestContainer::~TPluginRequestContainer() { WipeText(Password); }

// Name and value share one index in the two lists, and the worker pairs them by it, so both must
// always grow together. A repeated name is kept and sent again in order.
void TPluginRequest::SetValue(const QString& sName, const QString& sValue)
{
    poNameList.append(sName);
    poValueList.append(sValue);
}

TPluginExecute::TPluginExecute(QObject* AOwner)
    : QObject(AOwner), poMasters(std::make_shared<TMasterRegistry>()), fNetConnect(&NetConnect),
      fNetDisconnect(&NetDisconnect)
{
}

TPluginExecute::~TPluginExecute()
{
    OnStart = nullptr;
    OnData = nullptr;
    OnComplete = nullptr;
    OnAllComplete = nullptr;
    Clear();
    CancelAll();
}

// A null registry leaves the present one in place. Workers already started keep the registry they
// were given.
void TPluginExecute::SetMasterRegistry(std::shared_ptr<TMasterRegistry> poRegistry)
{
    if (poRegistry)
        poMasters = std::move(poRegistry);
}

void TPluginExecute::OverrideShareConnection(TNetConnectFunction fConnect,
                                             TNetDisconnectFunction fDisconnect)
{
    fNetConnect = fConnect;
    fNetDisconnect = fDisconnect;
}

// The first call for a computer fixes its credentials; later calls only add a request and their
// credentials are ignored. Adding "SRV1" and then "srv1" gives one computer with two requests. The
// container owns the returned request, so the pointer ends with it.
TPluginRequest* TPluginExecute::AddRequest(const QString& sComputer, const QString& sUserName,
                                           const QString& sPassword, const QString& sDomain)
{
    auto poRequest = std::make_unique<TPluginRequest>();
    const QString sName = TrimBlanks(sComputer);
    TPluginRequestContainer* poContainer = nullptr;
    for (TComputerEntry& entry : poComputerList) {
        if (entry.sName.compare(sName, Qt::CaseInsensitive) == 0) {
            poContainer = entry.poContainer.get();
            break;
        }
    }
    if (!poContainer) {
        auto poNew = std::make_unique<TPluginRequestContainer>();
        poNew->UserName = sUserName;
        // QString copies share one buffer; the container needs its own, because its destructor
        // wipes it.
        poNew->Password = DeepCopy(sPassword);
        if (!sPassword.isEmpty())
            HoldingPassword();
        poNew->Domain = sDomain;
        poContainer = poNew.get();
        poComputerList.push_back({sName, std::move(poNew)});
        ++iComputerTotal;
    }
    poContainer->RequestList.push_back(std::move(poRequest));
    ++iRequestTotal;
    return poContainer->RequestList.back().get();
}

QString TPluginExecute::PluginPath() const
{
    return (sProgramFolder.isEmpty() ? ProgramFolder() : sProgramFolder) + kActionPluginFile;
}

void TPluginExecute::Start(const QString& sAction)
{
    const QString sPluginPath = PluginPath();
    poProcessList.clear();
    for (TComputerEntry& entry : poComputerList)
        poProcessList.push_back(std::move(entry));
    poComputerList.clear();
    // Computers are numbered from 1 as they complete, while requests start at 0 because
    // RequestsDone adds before it reports.
    iComputerPosition = 1;
    iRequestPosition = 0;
    // With five computers and a limit of three, three start here and two wait for WorkerComplete.
    const int iCount = std::min<int>(static_cast<int>(poProcessList.size()), FMaxThreads);
    for (int i = 0; i < iCount; ++i)
        StartNextWorker(sPluginPath, sAction);
}

// Joins a run in progress without resetting its positions, so numbering and progress carry on.
void TPluginExecute::StartMore(const QString& sAction)
{
    if (!Running()) {
        Start(sAction);
        return;
    }
    for (TComputerEntry& entry : poComputerList)
        poProcessList.push_back(std::move(entry));
    poComputerList.clear();
    const QString sPluginPath = PluginPath();
    while (!poProcessList.empty() && poThreadList.size() < FMaxThreads)
        StartNextWorker(sPluginPath, sAction);
}

// The queue must not be empty; the callers check this. The container moves to the worker, which
// owns it from here.
void TPluginExecute::StartNextWorker(const QString& sPluginPath, const QString& sAction)
{
    TComputerEntry entry = std::move(poProcessList.front());
    poProcessList.pop_front();
    auto* poWorker =
        new TPluginExecuteThread(sPluginPath, sAction, entry.sName, std::move(entry.poContainer),
                                 poMasters, fNetConnect, fNetDisconnect, bAnnounceFollowing);
    poThreadList.append(poWorker);
    // Must be set before start, since the worker's steps reach the component through it.
    poWorker->Owner = this;
    poWorker->start();
}

void TPluginExecute::RequestsDone(TPluginExecuteThread* poWorker, int iCount)
{
    // A worker's failure answer beyond its requests arrives with a count of 0 and raises no
    // progress.
    if (iCount <= 0)
        return;
    iRequestPosition += iCount;
    if (OnProgress)
        OnProgress(this, poWorker->Action(), poWorker->Computer(), iRequestPosition, iRequestTotal);
}

void TPluginExecute::WorkerComplete(TPluginExecuteThread* poWorker)
{
    const unsigned iCancelBefore = iCancelCount;
    // Requests that never ran are done all the same: progress still reaches its end.
    RequestsDone(poWorker, poWorker->RequestsLeft());
    if (iCancelCount != iCancelBefore)
        return;
    // Removed before OnComplete, so a handler that calls StartMore finds this place free.
    poThreadList.removeOne(poWorker);
    if (OnComplete)
        OnComplete(this, poWorker->Action(), poWorker->Computer(), iComputerPosition,
                   iComputerTotal);
    // A handler that cancelled has ended this run: nothing more to raise or start.
    if (iCancelCount != iCancelBefore)
        return;
    ++iComputerPosition;
    if (poProcessList.empty() && poThreadList.isEmpty()) {
        if (OnAllComplete)
            OnAllComplete(this, poWorker->Action());
        return;
    }
    // Checked afresh, as such a handler may already have filled the place.
    while (!poProcessList.empty() && poThreadList.size() < FMaxThreads)
        StartNextWorker(poWorker->PluginPathName(), poWorker->Action());
}

void TPluginExecute::Clear()
{
    iComputerTotal = 0;
    iRequestTotal = 0;
    poComputerList.clear();
}

// Running workers are not waited for: each ends its current request, starts no further one and is
// forgotten here. Computers still queued are dropped with their containers.
void TPluginExecute::CancelAll()
{
    ++iCancelCount;
    iComputerTotal = 0;
    iRequestTotal = 0;
    for (TPluginExecuteThread* poWorker : std::as_const(poThreadList))
        poWorker->bThreadActive = false;
    poThreadList.clear();
    poProcessList.clear();
}

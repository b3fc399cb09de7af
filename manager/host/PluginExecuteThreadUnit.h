#pragma once
// TPluginExecuteThread works one computer for TPluginExecute: on its own
// thread it loads the action plug-in, presents the credentials, runs every
// request of the computer through the plug-in's five functions and hands each
// answer to the user-interface thread. When a user name or password was
// given and the connection fails, no request runs: the computer gets the
// plug-in's open failure text with the connection's code instead.
//
// Threads: Execute, the credential connection and the plug-in calls run on
// the worker thread; DoStart, DoData and the completion run on the
// user-interface thread while the worker waits (TPluginThread), so sSyncData
// is never overwritten before its OnData has run. bThreadActive is also read
// here before each request, so a cancelled worker starts no further request.
// Ownership: the worker owns its container, its request handle and its
// credential connection with its hold on a master; the master belongs to
// the registry it shares with its executor.

#include "PluginExecuteUnit.h"
#include "PluginThreadUnit.h"
#include "vantor/ActionPlugin.h"

#include <memory>
#include <type_traits>

class TShareConnection;

// The action plug-in's five functions, typed from the interface header the
// plug-in is built against, so both sides agree; the handle is opaque.
using TRequestInit = decltype(&::RequestInit);
using TRequestSetValue = decltype(&::RequestSetValue);
using TRequestExecute = decltype(&::RequestExecute);
using TRequestClear = decltype(&::RequestClear);
using TRequestFree = decltype(&::RequestFree);
using TRequestHandle = std::invoke_result_t<TRequestInit, const char*>;

class TPluginExecuteThread : public TPluginThread {
    Q_OBJECT
public:
    TPluginExecuteThread(const QString& PluginPath, const QString& Action, const QString& Computer,
                         std::unique_ptr<TPluginRequestContainer> RequestContainer,
                         std::shared_ptr<TMasterRegistry> Masters, TNetConnectFunction fConnect,
                         TNetDisconnectFunction fDisconnect, bool bAnnounceFollowing);

    const QString& Action() const { return sAction; }
    const QString& Computer() const { return sComputer; }
    // The computer's requests not yet reported as done.
    int RequestsLeft() const { return iRequestCount - iRequestsReported; }

    // Workers that exist and have not yet freed themselves.
    static int LiveCount();

    TPluginExecute* Owner = nullptr;

private:
    void Execute() override;
    bool BindFunctions() override;
    void Complete() override;
    // The credential connection's result: 0, or an errno-style code.
    int ConnectShare(TShareConnection& Connection);
    void DisconnectShare(TShareConnection& Connection);
    void RunRequests();
    void RunRequest(TRequestHandle h, const TPluginRequest& request, bool bMoreFollows);
    void DoStart();
    void DoData();

    QString sAction;
    QString sComputer;
    TRequestInit RequestInit = nullptr;
    TRequestSetValue RequestSetValue = nullptr;
    TRequestExecute RequestExecute = nullptr;
    TRequestFree RequestFree = nullptr;
    TRequestClear RequestClear = nullptr;
    std::unique_ptr<TPluginRequestContainer> poRequestContainer;
    const std::shared_ptr<TMasterRegistry> poMasters;
    TNetConnectFunction fNetConnect;
    TNetDisconnectFunction fNetDisconnect;
    const bool bAnnounceFollowing;
    // Set on the worker thread before the hand-off that reads them.
    int iRequestCount = 0;
    int iRequestsReported = 0;
};

#pragma once
// TPluginExecuteThread works one computer for TPluginExecute: on its own
// thread it loads the action plug-in, presents the credentials, runs every
// request of the computer through the plug-in's five functions and hands each
// answer to the user-interface thread.
//
// Threads: Execute and the plug-in calls run on the worker thread; DoStart,
// DoData and DoComplete run on the user-interface thread while the worker
// waits, so sSyncData is never overwritten before its OnData has run.
// bThreadActive is written on the user-interface thread and read on both;
// Owner is used only inside those three steps, behind a bThreadActive test
// made on the user-interface thread.
// Ownership: the worker owns its container, its library reference and its
// request handle; it frees itself (deleteLater) once its run has ended.

#include "LibraryUnit.h"
#include "PluginExecuteUnit.h"
#include "vantor/ActionPlugin.h"

#include <QThread>
#include <atomic>
#include <memory>
#include <type_traits>

// The action plug-in's five functions, typed from the interface header the
// plug-in is built against, so both sides agree; the handle is opaque.
using TRequestInit = decltype(&::RequestInit);
using TRequestSetValue = decltype(&::RequestSetValue);
using TRequestExecute = decltype(&::RequestExecute);
using TRequestClear = decltype(&::RequestClear);
using TRequestFree = decltype(&::RequestFree);
using TRequestHandle = std::invoke_result_t<TRequestInit, const char*>;

class TPluginExecuteThread : public QThread {
    Q_OBJECT
public:
    TPluginExecuteThread(const QString& PluginPath, const QString& Action, const QString& Computer,
                         std::unique_ptr<TPluginRequestContainer> RequestContainer,
                         TNetConnectFunction fConnect, TNetDisconnectFunction fDisconnect);
    ~TPluginExecuteThread() override;

    const QString& PluginPathName() const { return sPluginPath; }
    const QString& Action() const { return sAction; }
    const QString& Computer() const { return sComputer; }

    // Workers that exist and have not yet freed themselves.
    static int LiveCount();

    std::atomic<bool> bThreadActive{true};
    TPluginExecute* Owner = nullptr;

protected:
    void run() override { Execute(); }

private:
    void Execute();
    bool LoadPlugin();
    void UnloadPlugin();
    void ConnectShare(TShareConnection& Connection);
    void DisconnectShare(TShareConnection& Connection);
    void RunRequest(TRequestHandle h, const TPluginRequest& request);
    void RunRequests();
    void DoStart();
    void DoData();
    void DoComplete();

    QString sPluginPath;
    TLibraryHandle hLibrary = nullptr;
    QString sSyncData;
    QString sAction;
    QString sComputer;
    int iPosition = 0;
    TRequestInit RequestInit = nullptr;
    TRequestSetValue RequestSetValue = nullptr;
    TRequestExecute RequestExecute = nullptr;
    TRequestFree RequestFree = nullptr;
    TRequestClear RequestClear = nullptr;
    std::unique_ptr<TPluginRequestContainer> poRequestContainer;
    TNetConnectFunction fNetConnect;
    TNetDisconnectFunction fNetDisconnect;
};

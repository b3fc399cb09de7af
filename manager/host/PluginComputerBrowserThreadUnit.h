#pragma once
// TPluginComputerBrowserThread runs one computer-browser plug-in file once:
// load, ComputerBrowserInit, OnStart, the list as OnData, OnComplete,
// ComputerBrowserFree, unload.
//
// Threads: Execute and the plug-in calls run on the worker thread; DoStart,
// DoData and DoComplete run on the user-interface thread while the worker
// waits. bThreadActive is written and read on the user-interface thread only;
// Owner is used only inside those steps, behind that test.
// Ownership: the worker owns its library reference and the plug-in's handle;
// it frees itself (deleteLater) once its run has ended.

#include "LibraryUnit.h"
#include "browser/ComputerBrowser.h"

#include <QThread>
#include <type_traits>

class TPluginComputerBrowser;

// The browser plug-in's four functions, typed from the interface header the
// browsers are built against; the handle is opaque.
using TComputerBrowserInit = decltype(&::ComputerBrowserInit);
using TComputerBrowserGetList = decltype(&::ComputerBrowserGetList);
using TComputerBrowserGetName = decltype(&::ComputerBrowserGetName);
using TComputerBrowserFree = decltype(&::ComputerBrowserFree);
using TComputerBrowserHandle = std::invoke_result_t<TComputerBrowserInit>;

class TPluginComputerBrowserThread : public QThread {
    Q_OBJECT
public:
    explicit TPluginComputerBrowserThread(const QString& PluginPath);
    ~TPluginComputerBrowserThread() override;

    const QString& PluginPathName() const { return sPluginPath; }

    // Workers that exist and have not yet freed themselves.
    static int LiveCount();

    bool bThreadActive = true;
    TPluginComputerBrowser* Owner = nullptr;

protected:
    void run() override { Execute(); }

private:
    void Execute();
    bool LoadPlugin();
    void RunPlugin();
    void DoStart();
    void DoData();
    void DoComplete();

    QString sSyncData;
    QString sPluginPath;
    TLibraryHandle hLibrary = nullptr;
    TComputerBrowserInit ComputerBrowserInit = nullptr;
    TComputerBrowserGetList ComputerBrowserGetList = nullptr;
    TComputerBrowserGetName ComputerBrowserGetName = nullptr;
    TComputerBrowserFree ComputerBrowserFree = nullptr;
    // Set once DoComplete has been asked for, so a failed run completes once.
    bool bCompleteDone = false;
};

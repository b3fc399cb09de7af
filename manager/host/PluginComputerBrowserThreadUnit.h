#pragma once
// TPluginComputerBrowserThread runs one computer-browser plug-in file once:
// load, ComputerBrowserInit, OnStart, the list as OnData, OnComplete,
// ComputerBrowserFree, unload.
//
// Threads: Execute and the plug-in calls run on the worker thread; DoStart,
// DoData and the completion run on the user-interface thread while the
// worker waits (TPluginThread). bThreadActive is read only inside those
// steps.
// Ownership: the worker owns the plug-in's handle for the length of its run.

#include "PluginThreadUnit.h"
#include "browser/ComputerBrowser.h"

#include <type_traits>

class TPluginComputerBrowser;

// The browser plug-in's functions the host calls, typed from the interface
// header the browsers are built against; the handle is opaque.
using TComputerBrowserInit = decltype(&::ComputerBrowserInit);
using TComputerBrowserGetList = decltype(&::ComputerBrowserGetList);
using TComputerBrowserFree = decltype(&::ComputerBrowserFree);
using TComputerBrowserHandle = std::invoke_result_t<TComputerBrowserInit>;

class TPluginComputerBrowserThread : public TPluginThread {
    Q_OBJECT
public:
    explicit TPluginComputerBrowserThread(const QString& PluginPath);

    // Workers that exist and have not yet freed themselves.
    static int LiveCount();

    TPluginComputerBrowser* Owner = nullptr;

private:
    void Execute() override;
    bool BindFunctions() override;
    void Complete() override;
    void RunPlugin();
    void DoStart();
    void DoData();

    TComputerBrowserInit ComputerBrowserInit = nullptr;
    TComputerBrowserGetList ComputerBrowserGetList = nullptr;
    TComputerBrowserFree ComputerBrowserFree = nullptr;
};

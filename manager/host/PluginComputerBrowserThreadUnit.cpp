#include "PluginComputerBrowserThreadUnit.h"

#include "PluginComputerBrowserUnit.h"

#include <atomic>

namespace {
std::atomic<int> iLiveWorkers{0};
}

TPluginComputerBrowserThread::TPluginComputerBrowserThread(const QString& PluginPath)
    : TPluginThread(PluginPath, iLiveWorkers)
{
}

int TPluginComputerBrowserThread::LiveCount() { return iLiveWorkers.load(); }

void TPluginComputerBrowserThread::Execute()
{
    // A file that is no plug-in completes all the same, so it leaves the
    // running set and the search can end.
    if (!LoadPlugin())
        return;
    RunPlugin();
    UnloadPlugin();
}

bool TPluginComputerBrowserThread::BindFunctions()
{
    // ComputerBrowserGetName is never called, but a plug-in without it is
    // not one.
    return Bind(ComputerBrowserInit, COMPUTER_BROWSER_INIT) &&
           Bind(ComputerBrowserGetList, COMPUTER_BROWSER_GET_LIST) &&
           LibrarySymbol(hLibrary, COMPUTER_BROWSER_GET_NAME) &&
           Bind(ComputerBrowserFree, COMPUTER_BROWSER_FREE);
}

void TPluginComputerBrowserThread::RunPlugin()
{
    TComputerBrowserHandle handle = nullptr;
    try {
        handle = ComputerBrowserInit();
    } catch (...) {
        return;
    }
    try {
        DoStart();
        const char* sList = ComputerBrowserGetList(handle);
        sSyncData = sList ? QString::fromUtf8(sList) : QString();
        DoData();
        DoComplete();
    } catch (...) {
        // The run ends here; the handle is still freed below.
    }
    try {
        ComputerBrowserFree(handle);
    } catch (...) {
    }
}

void TPluginComputerBrowserThread::DoStart()
{
    HandOff([this] {
        if (Owner->OnStart)
            Owner->OnStart(Owner, sPluginPath);
    });
}

void TPluginComputerBrowserThread::DoData()
{
    HandOff([this] {
        if (Owner->OnData)
            Owner->OnData(Owner, sPluginPath, sSyncData);
    });
}

void TPluginComputerBrowserThread::Complete() { Owner->WorkerComplete(this); }

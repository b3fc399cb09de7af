#include "PluginComputerBrowserThreadUnit.h"

#include "PluginComputerBrowserUnit.h"
#include "SynchronizeUnit.h"

#include <atomic>

namespace {
std::atomic<int> iLiveWorkers{0};
}

TPluginComputerBrowserThread::TPluginComputerBrowserThread(const QString& PluginPath)
    : sPluginPath(PluginPath)
{
    ++iLiveWorkers;
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TPluginComputerBrowserThread::~TPluginComputerBrowserThread() { --iLiveWorkers; }

int TPluginComputerBrowserThread::LiveCount() { return iLiveWorkers.load(); }

void TPluginComputerBrowserThread::Execute()
{
    if (LoadPlugin()) {
        RunPlugin();
        FreeLibraryHandle(hLibrary);
        hLibrary = nullptr;
    }
    // A file that is no plug-in, or a plug-in that failed, still completes, so
    // it leaves the running set and the search can end.
    if (!bCompleteDone) {
        try {
            DoComplete();
        } catch (...) {
        }
    }
}

bool TPluginComputerBrowserThread::LoadPlugin()
{
    hLibrary = LoadLibraryFile(sPluginPath);
    if (!hLibrary)
        return false;
    ComputerBrowserInit =
        reinterpret_cast<TComputerBrowserInit>(LibrarySymbol(hLibrary, COMPUTER_BROWSER_INIT));
    ComputerBrowserGetList = reinterpret_cast<TComputerBrowserGetList>(
        LibrarySymbol(hLibrary, COMPUTER_BROWSER_GET_LIST));
    ComputerBrowserGetName = reinterpret_cast<TComputerBrowserGetName>(
        LibrarySymbol(hLibrary, COMPUTER_BROWSER_GET_NAME));
    ComputerBrowserFree =
        reinterpret_cast<TComputerBrowserFree>(LibrarySymbol(hLibrary, COMPUTER_BROWSER_FREE));
    if (ComputerBrowserInit && ComputerBrowserGetList && ComputerBrowserGetName &&
        ComputerBrowserFree)
        return true;
    FreeLibraryHandle(hLibrary);
    hLibrary = nullptr;
    return false;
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
    Synchronize(this, [this] {
        if (bThreadActive && Owner->OnStart)
            Owner->OnStart(Owner, sPluginPath);
    });
}

void TPluginComputerBrowserThread::DoData()
{
    Synchronize(this, [this] {
        if (bThreadActive && Owner->OnData)
            Owner->OnData(Owner, sPluginPath, sSyncData);
    });
}

void TPluginComputerBrowserThread::DoComplete()
{
    bCompleteDone = true;
    Synchronize(this, [this] {
        if (bThreadActive)
            Owner->WorkerComplete(this);
    });
}

#include "PluginThreadUnit.h"

#include "SynchronizeUnit.h"

TPluginThread::TPluginThread(const QString& PluginPath, std::atomic<int>& LiveCount)
    : sPluginPath(PluginPath), iLiveCount(LiveCount)
{
    ++iLiveCount;
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TPluginThread::~TPluginThread() { --iLiveCount; }

void TPluginThread::run()
{
    try {
        Execute();
    } catch (...) {
        // A run that failed still completes below.
    }
    // Always completes, so the owner's run can still end with its last event.
    if (!bCompleteDone) {
        try {
            DoComplete();
        } catch (...) {
            // A completion handler's failure has nowhere left to go.
        }
    }
}

bool TPluginThread::LoadPlugin()
{
    hLibrary = LoadLibraryFile(sPluginPath);
    if (!hLibrary)
        return false;
    if (BindFunctions())
        return true;
    UnloadPlugin();
    return false;
}

void TPluginThread::UnloadPlugin()
{
    FreeLibraryHandle(hLibrary);
    hLibrary = nullptr;
}

void TPluginThread::HandOff(const std::function<void()>& fStep)
{
    Synchronize(this, [&] {
        if (bThreadActive)
            fStep();
    });
}

void TPluginThread::DoComplete()
{
    bCompleteDone = true;
    HandOff([this] { Complete(); });
}

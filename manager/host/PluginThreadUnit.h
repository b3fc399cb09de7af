#pragma once
// TPluginThread is what the two hosts' workers share: one plug-in file
// loaded and bound on the worker's own thread, steps handed to the
// user-interface thread, a completion step that comes exactly once, a count
// of the workers alive, and a worker that frees itself.
//
// Threads: run(), Execute() and the plug-in calls run on the worker thread.
// Each step given to HandOff runs on the user-interface thread while the
// worker waits for it, and only while bThreadActive holds; the owner clears
// that flag on the user-interface thread (CancelAll) before it may go, so a
// step may use the owner. The flag is read on both threads.
// Ownership: the worker owns its library reference; it frees itself
// (deleteLater) once its run has ended.

#include "LibraryUnit.h"

#include <QThread>
#include <atomic>
#include <functional>

class TPluginThread : public QThread {
    Q_OBJECT
public:
    ~TPluginThread() override;

    const QString& PluginPathName() const { return sPluginPath; }

    std::atomic<bool> bThreadActive{true};

protected:
    // LiveCount counts the worker from here until it has freed itself.
    TPluginThread(const QString& PluginPath, std::atomic<int>& LiveCount);

    // The worker's run. DoComplete follows, unless the run has asked for it.
    virtual void Execute() = 0;
    // Binds the plug-in's functions (Bind); false when one is missing.
    virtual bool BindFunctions() = 0;
    // The owner's completion step for an active worker, on the user-interface thread.
    virtual void Complete() = 0;

    // Loads sPluginPath and binds its functions; a library that lacks one is
    // unloaded again.
    bool LoadPlugin();
    void UnloadPlugin();
    template <typename TFunction>
    bool Bind(TFunction& Function, const char* sName)
    {
        Function = reinterpret_cast<TFunction>(LibrarySymbol(hLibrary, sName));
        return Function != nullptr;
    }

    // Runs fStep on the user-interface thread while this thread waits, if
    // the worker is still active; an exception of the step comes back here.
    void HandOff(const std::function<void()>& fStep);
    void DoComplete();

    QString sPluginPath;
    TLibraryHandle hLibrary = nullptr;
    QString sSyncData;

private:
    void run() final;

    std::atomic<int>& iLiveCount;
    bool bCompleteDone = false;
};

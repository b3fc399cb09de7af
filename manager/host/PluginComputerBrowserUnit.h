#pragma once
// TPluginComputerBrowser runs every computer-browser plug-in ("*.so") of a
// folder once, each on its own worker (TPluginComputerBrowserThread), and
// passes their computer lists on as events.
//
// Threads: every method, every event and the workers' DoStart, DoData and
// DoComplete steps run on the user-interface thread; the running set and
// each worker's bThreadActive are touched there only.
// Ownership: poThreadList refers to the running workers without owning them;
// workers free themselves. CancelAll (also at Refresh and on destruction)
// silences the running workers first, so they never touch the component
// again and it may be destroyed while they still run.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class TPluginComputerBrowser;
class TPluginComputerBrowserThread;

using TPluginComputerBrowserOnData = std::function<void(
    TPluginComputerBrowser* Sender, const QString& sSource, const QString& sData)>;
using TPluginComputerBrowserOnStart =
    std::function<void(TPluginComputerBrowser* Sender, const QString& sSource)>;
using TPluginComputerBrowserOnComplete =
    std::function<void(TPluginComputerBrowser* Sender, const QString& sSource)>;
using TPluginComputerBrowserOnAllComplete = std::function<void(TPluginComputerBrowser* Sender)>;

class TPluginComputerBrowser : public QObject {
    Q_OBJECT
public:
    explicit TPluginComputerBrowser(QObject* AOwner = nullptr);
    ~TPluginComputerBrowser() override;

    void Refresh(const QString& PluginFolder);
    void CancelAll();

    // True while workers of the latest Refresh may still raise events.
    bool IsSearching() const { return !poThreadList.isEmpty(); }

    TPluginComputerBrowserOnData OnData;
    TPluginComputerBrowserOnStart OnStart;
    TPluginComputerBrowserOnComplete OnComplete;
    TPluginComputerBrowserOnAllComplete OnAllComplete;

private:
    friend class TPluginComputerBrowserThread;

    // The completion step of an active worker.
    void WorkerComplete(TPluginComputerBrowserThread* poWorker);
    void RaiseAllCompleteLater();

    QList<TPluginComputerBrowserThread*> poThreadList;
    // Counts CancelAll calls, so a deferred event of an earlier search is dropped.
    unsigned iCancelCount = 0;
};

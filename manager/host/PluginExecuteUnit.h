#pragma once
// TPluginExecute runs the action plug-in against many computers, one worker
// thread (TPluginExecuteThread) per computer and at most FMaxThreads at once;
// each finished worker starts the next pending computer.
//
// Threads: every method, every event and every worker's completion step run
// on the user-interface thread, so the lists and counters need no lock. The
// only value shared with a worker is its bThreadActive flag, cleared here by
// CancelAll and read by the worker.
// Ownership: a computer's container belongs to poComputerList while queued,
// to poProcessList while pending and to its worker once the worker exists;
// whoever holds it frees it. poThreadList refers to running workers without
// owning them: workers free themselves. A cancelled worker never touches the
// executor again, so the executor may be destroyed while workers still run.

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TPluginExecute;
class TPluginExecuteThread;

// The named values of one request, in the order set.
class TPluginRequest {
public:
    void SetValue(const QString& sName, const QString& sValue);

    QStringList poNameList;
    QStringList poValueList;
};

// One computer's credentials and its requests. Its password is a copy of its
// own, wiped when the container goes.
class TPluginRequestContainer {
public:
    ~TPluginRequestContainer();

    QString UserName;
    QString Password;
    QString Domain;
    std::vector<std::unique_ptr<TPluginRequest>> RequestList;
};

using TPluginExecuteOnStart = std::function<void(TPluginExecute* Sender, const QString& Action,
                                                 const QString& Computer, int Position, int Total)>;
using TPluginExecuteOnData = std::function<void(TPluginExecute* Sender, const QString& Action,
                                                const QString& Computer, const QString& Data)>;
using TPluginExecuteOnComplete =
    std::function<void(TPluginExecute* Sender, const QString& Action, const QString& Computer,
                       int Position, int Total)>;
using TPluginExecuteOnAllComplete =
    std::function<void(TPluginExecute* Sender, const QString& Action)>;
// Position requests of Total queued for the run are done.
using TPluginExecuteOnProgress =
    std::function<void(TPluginExecute* Sender, const QString& Action, const QString& Computer,
                       int Position, int Total)>;

// The credential connection a worker makes around its plug-in calls
// (NetConnectUnit.h), and the masters that connections keep between runs.
class TShareConnection;
class TMasterRegistry;
using TNetConnectFunction = int (*)(TShareConnection& Connection);
using TNetDisconnectFunction = int (*)(TShareConnection& Connection);

class TPluginExecute : public QObject {
    Q_OBJECT
public:
    explicit TPluginExecute(QObject* AOwner = nullptr);
    ~TPluginExecute() override;

    TPluginRequest* AddRequest(const QString& sComputer, const QString& sUserName,
                               const QString& sPassword, const QString& sDomain);
    void Start(const QString& sAction);
    void Clear();
    void CancelAll();

    int ComputerTotal() const { return iComputerTotal; }
    int ComputerPosition() const { return iComputerPosition; }
    int MaxThreads() const { return FMaxThreads; }
    int RequestTotal() const { return iRequestTotal; }

    // Starts the queued computers within the run under way, after those
    // still pending: at most FMaxThreads run at once, the positions and
    // totals go on counting, and OnAllComplete follows when none is left.
    // Without a run under way it is Start.
    void StartMore(const QString& sAction);
    bool Running() const { return !poThreadList.isEmpty() || !poProcessList.empty(); }

    // The masters that the workers' connections keep between runs: the
    // executor's own unless it is given others to share (never null).
    const std::shared_ptr<TMasterRegistry>& MasterRegistry() const { return poMasters; }
    void SetMasterRegistry(std::shared_ptr<TMasterRegistry> poRegistry);

    // Whether a worker tells the plug-in, on every request of a computer but
    // its last, that another follows at once (on unless set otherwise): a
    // run of commands then answers with one listing, at its end.
    void SetAnnounceFollowing(bool bAnnounce) { bAnnounceFollowing = bAnnounce; }

    // Handlers; an event is raised only when its handler is set. OnProgress
    // follows each request's OnData, and comes once more before OnComplete
    // for requests of a computer that never ran (its plug-in failed).
    TPluginExecuteOnStart OnStart;
    TPluginExecuteOnData OnData;
    TPluginExecuteOnComplete OnComplete;
    TPluginExecuteOnAllComplete OnAllComplete;
    TPluginExecuteOnProgress OnProgress;

    // For tests only: the folder that stands for the program's own, and the
    // credential connection the workers make. The program never calls these.
    void OverrideProgramFolder(const QString& sFolder) { sProgramFolder = sFolder; }
    void OverrideShareConnection(TNetConnectFunction fConnect, TNetDisconnectFunction fDisconnect);

private:
    friend class TPluginExecuteThread;

    struct TComputerEntry {
        QString sName;
        std::unique_ptr<TPluginRequestContainer> poContainer;
    };

    QString PluginPath() const;
    void StartNextWorker(const QString& sPluginPath, const QString& sAction);
    // The completion step of an active worker.
    void WorkerComplete(TPluginExecuteThread* poWorker);
    // iCount more requests of an active worker are done.
    void RequestsDone(TPluginExecuteThread* poWorker, int iCount);

    int iComputerTotal = 0;
    int iComputerPosition = 0;
    // Requests queued since the last Clear or CancelAll, and done in this run.
    int iRequestTotal = 0;
    int iRequestPosition = 0;
    bool bAnnounceFollowing = true;
    int FMaxThreads = 5;
    std::vector<TComputerEntry> poComputerList;
    std::deque<TComputerEntry> poProcessList;
    QList<TPluginExecuteThread*> poThreadList;
    // Counts CancelAll calls, so a completion step notices one made by a handler.
    unsigned iCancelCount = 0;

    QString sProgramFolder;
    std::shared_ptr<TMasterRegistry> poMasters;
    TNetConnectFunction fNetConnect;
    TNetDisconnectFunction fNetDisconnect;
};

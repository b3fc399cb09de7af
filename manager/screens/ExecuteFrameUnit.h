#pragma once
#include "RefreshScheduleUnit.h"
#include "session/CommandTally.h"
#include "session/OperationTable.h"
#include "session/SessionBook.h"
#include "session/SessionSelection.h"
#include "session/SessionTargetUnit.h"

#include <QFrame>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class TBusyIcon;
class TCaptionEdit;
class TDisplayItem;
struct THostKeyCheck;
class TImageList;
class TMasterRegistry;
class TPluginExecute;
class TReportView;
class TExecuteFrame;
class TTickFilter;

// Asked at the start of every operation for the computers and credentials.
using TExecuteFrameOnGatherTarget = std::function<TSessionTarget(TExecuteFrame* Sender)>;

// The session screen: every process of every chosen computer in five views,
// the commands on the ticked entries with their progress, and the status log.
// It reaches no other screen: what an operation works on comes from
// OnGatherTarget, and the moves to other screens go out as signals.
//
// Every listing goes through the session book (SessionBook.h) on its way
// into the report, which asks the book for each session's times, load and
// memory as it draws; "Tick by filter" (ExecuteDetails.cpp) ticks the
// sessions the book's details choose.
//
// The automatic refresh lists the servers of the latest listing again every
// few seconds on an executor of its own (ExecuteAutoRefresh.cpp), yielding
// to the administrator's operations; both executors keep their masters in
// the screen's registry, which "Close" and the screen's end empty.
//
// Threads: user-interface thread only; the executors deliver their events
// here, and the workers do every plug-in call and connection.
class TExecuteFrame : public QFrame {
    Q_OBJECT
public:
    explicit TExecuteFrame(QWidget* parent = nullptr);
    ~TExecuteFrame() override;

    // Operations and progress. The first form works on what OnGatherTarget
    // hands over at this moment.
    void ExecuteOperation(const QString& sAction);
    void ExecuteOperation(const QString& sAction, const TSessionTarget& Target);
    void SendMessage(const QString& sMessage);
    void RefreshList(bool bClearSearch);
    // "Start" on the start screen: the main tab, an empty search, a new
    // listing. When no server answers it, the status tab says why.
    void OpenListing();
    // The keyboard to the report of the tab shown.
    void FocusReport();
    // Status log.
    void AddLog(bool bError, const QString& sMessage);
    // A line with words of its own below the message.
    void AddLog(bool bError, const QString& sMessage, const QString& sWords);
    void ClearLog();
    // Views: each Design step sets up one row of the view table.
    void ApplyView();
    void DesignSessionsByServer();
    void DesignSessionsByUser();
    void DesignProcessesByServer();
    void DesignProcessesByUser();
    void DesignProcessesByProcess();

    void UpdateOptions();
    void DoExecuteOption();
    void ShowBusy(const QString& Text);
    void ShowIdle();
    void DoClose();
    void ShowSendMessageFrame();
    void DoResetSession();
    void DoLogoffSession();
    void DoKillProcess();
    // The automatic refresh: a round, and the interval chosen (0: off).
    void DoAutoRefresh();
    void SetAutoRefreshInterval(int iSeconds);
    // Ticks the shown entries of the sessions Selection chooses, and only them.
    void TickBySelection(const TSessionSelection& Selection);
    void ShowTickFilter();

    TExecuteFrameOnGatherTarget OnGatherTarget;

    // The text of the latest "Send Message".
    const QString& MainMessage() const { return sMainMessage; }
    // A listing has started and not ended: a command that cuts it short
    // lists again when it ends.
    bool RefreshNeeded() const { return bRefreshNeeded; }

signals:
    // "Close": back to the start screen.
    void Closed();
    // "Execute" on "Send Message": the message screen is wanted.
    void MessageWanted();

private:
    // The view names in ViewComboBox's order, and the options of the chosen view.
    static QStringList ViewNames();
    TOptionSet ViewOptions() const;
    // The ticked entries a command acts on: those the search shows.
    std::vector<const TDisplayItem*> ShownTicks() const;
    // Before a command that ends work, unless the setting turns it off: the
    // question that names the operation and counts, the command run on its
    // yes. The question is window-modal and runs no event loop of its own.
    void ConfirmThenExecute(const TOperation& Operation);
    // One request per named computer, or per ticked entry with the values of
    // Operation; the number queued.
    int QueueComputers(const TSessionTarget& Target);
    int QueueTicked(const TOperation& Operation, const TCredentials& Credentials);
    // The end of an operation: list again after a listing that a command cut
    // short, or go idle.
    void FinishOperation(const QString& sAction);
    // An operation of the administrator starts: the automatic refresh's work
    // in flight is cancelled, and no round starts until it ends.
    void HoldAutoRefresh();
    // The servers and credentials that the automatic refresh lists, from
    // the listing that starts now; none after "Close".
    void SetAutoRefreshTarget(const TSessionTarget& Target);
    void BuildMainTab();
    void BuildStatusTab();
    void BuildStatusBar();
    void BuildAutoRefresh();
    void BuildDetails();
    // Enables the option row by the selection the report has now.
    void UpdateOptionsEnabled();

    void ViewComboBoxChange();
    void SearchEditChange();
    void LogSearchEditChange();
    void ReportViewSelectionChange();
    void OptionExecuteButtonClick();
    void RefreshButtonClick();
    void CloseButtonClick();
    void AutoRefreshComboBoxChange();
    void AutoRefreshTimerTimer();
    void PluginExecuteData(const QString& Action, const QString& Computer, const QString& Data);
    // Progress counts requests: a run of commands on one computer advances too.
    void PluginExecuteProgress(const QString& Action, const QString& Computer, int Position,
                               int Total);
    // A computer's answer with rows: they replace the computer's rows.
    void UpdateRows(const QString& Computer, const QString& sListing);
    // The rows of a computer's listing as the report reads them, once the
    // book has read its details.
    std::vector<QStringList> ReadListing(const QString& Computer, const QString& sListing);
    void TickFilterButtonClick();
    // The host key of a server whose status entry was opened
    // (ExecuteHostKey.cpp): read off this thread, then a question to trust
    // an unknown key, or a log line that names where a changed one stands.
    void LogEntryActivated(TDisplayItem* poItem);
    void DoCheckHostKey(const QString& sComputer);
    void HostKeyChecked(const QString& sComputer, const THostKeyCheck& Check);
    void DoTrustHostKey(const QString& sComputer, const THostKeyCheck& Check);
    void ShowHostKeyBusy(const QString& sText);
    void EndHostKeyBusy(const QString& sText);
    // The remote account for ssh's view of a server: the latest listing's.
    std::string HostKeyUser() const;
    void PluginExecuteAllComplete(const QString& Action);
    // A server's answer to an automatic round, and the end of its round.
    void AutoRefreshExecuteData(const QString& Computer, const QString& Data);
    void AutoRefreshExecuteComplete(const QString& Computer);

    // The controls and executors, each named after its member for the tests
    // to find.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QLabel* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    TCaptionEdit* SearchEdit = nullptr;
    QComboBox* ViewComboBox = nullptr;
    TReportView* ReportView = nullptr;
    QFrame* Panel4 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* OptionComboBox = nullptr;
    QPushButton* OptionExecuteButton = nullptr;
    QWidget* TabSheet2 = nullptr;
    QLabel* Panel1 = nullptr;
    QFrame* Panel6 = nullptr;
    TCaptionEdit* LogSearchEdit = nullptr;
    TReportView* LogReportView = nullptr;
    QFrame* Panel5 = nullptr;
    TBusyIcon* BusyIcon = nullptr;
    QLabel* StatusLabel = nullptr;
    QComboBox* AutoRefreshComboBox = nullptr;
    QPushButton* TickFilterButton = nullptr;
    TTickFilter* TickFilter = nullptr;
    QPushButton* RefreshButton = nullptr;
    QPushButton* CloseButton = nullptr;
    std::unique_ptr<TImageList> ReportImageList;
    std::unique_ptr<TImageList> BusyImageList;
    TPluginExecute* PluginExecute = nullptr;
    TPluginExecute* AutoRefreshExecute = nullptr;
    QTimer* AutoRefreshTimer = nullptr;
    // The masters both executors keep between runs, until "Close".
    std::shared_ptr<TMasterRegistry> poMasters;

    QString sMainMessage;
    bool bRefreshNeeded = false;
    // Servers asked by the administrator's latest listing, and those that answered.
    qsizetype iListingServers = 0;
    int iListingAnswers = 0;

    TRefreshSchedule oRefreshSchedule;
    // The run of commands under way, for the status log's lines.
    TCommandTally oTally;
    // The details of the sessions shown, and what the latest listings measured.
    TSessionBook oBook;
    // The latest listing's credentials; the password a copy of its own,
    // wiped when replaced and at "Close".
    TCredentials oRefreshCredentials;
    // A host key check or trust is under way: one at a time.
    bool bHostKeyBusy = false;
};

#pragma once
// TScriptRun does the work of a command line as the session screen does it:
// one request per computer or per target with the executor, the plug-in's
// answers through a session book into a report model with the chosen view's
// designs, and one status line per answer. A command with a selection lists
// its computers first and acts on the sessions the selection chooses, over
// the same connections; a dry run writes them and acts on nothing. Nothing
// of it needs a widget.
//
// Threads: the thread that calls Run, which runs an event loop there until
// the executor's last completion; the executor's workers hand their events
// to that thread.
#include "CommandLineUnit.h"
#include "PluginExecuteUnit.h"
#include "report/ReportModelUnit.h"
#include "session/SessionBook.h"
#include "session/SessionTargetUnit.h"

#include <QSet>
#include <functional>

using TWriteText = std::function<void(const QString& sText)>;

class TScriptRun {
public:
    // sMessage is the text of a --message command.
    TScriptRun(const TCommandLine& Line, const TCredentials& Credentials, const QString& sMessage);
    ~TScriptRun();
    TScriptRun(const TScriptRun&) = delete;
    TScriptRun& operator=(const TScriptRun&) = delete;

    // Runs the work; the listing goes to Out, each answer's status line to
    // Err as it arrives. 0 when every computer answered and no answer was a
    // failure, 1 otherwise.
    int Run(const TWriteText& Out, const TWriteText& Err);

    TPluginExecute& Executor() { return oExecute; }

private:
    // What the answers are read for.
    enum class TStage { Listing, Selecting, Acting };

    // Runs sAction on what is queued, until its last completion.
    void RunQueued(TStage eStage, const QString& sAction);
    void QueueComputers();
    void QueueTargets();
    // The sessions the selection chooses on each computer that answered, in
    // the order of the computers and of their listings.
    void ChooseTargets();
    void WriteDryRun(const TWriteText& Out);
    void Data(const QString& Computer, const QString& Data);
    void Listing(const QString& Computer, const QString& sListing);
    void Complete(const QString& Computer);
    void Status(const QString& sLine);

    TCommandLine oLine;
    TCredentials oCredentials;
    QString sMessage;
    TReportModel oReport;
    TSessionBook oBook;
    TPluginExecute oExecute;
    TWriteText fErr;
    TStage eStage = TStage::Listing;
    QSet<QString> Answered;
    bool bFailed = false;
};

#pragma once
// TScriptRun does the work of a command line as the session screen does it:
// one request per computer or per target with the executor, the plug-in's
// answers into a report model with the chosen view's designs, and one status
// line per answer. Nothing of it needs a widget.
//
// Threads: the thread that calls Run, which runs an event loop there until
// the executor's last completion; the executor's workers hand their events
// to that thread.
#include "CommandLineUnit.h"
#include "PluginExecuteUnit.h"
#include "report/ReportModelUnit.h"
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
    void Queue();
    void Data(const QString& Computer, const QString& Data);
    void Complete(const QString& Computer);
    void Status(const QString& sLine);

    TCommandLine oLine;
    TCredentials oCredentials;
    QString sMessage;
    TReportModel oReport;
    TPluginExecute oExecute;
    TWriteText fErr;
    QSet<QString> Answered;
    bool bFailed = false;
};

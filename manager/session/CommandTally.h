#pragma once
// The status log's account of a run of commands: which entry each answer
// was for, and at the run's end one line per computer with its counts, so
// that 2,000 kills say so in one line, and each failure in one of its own.
#include "session/OperationTable.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

class TCommandTally {
public:
    struct TLine {
        QString sText;
        bool bFailed = false;
    };

    // A new run of sOperation ("Kill Process"); what the last run left is forgotten.
    void Begin(const QString& sOperation);
    // A request of the run for sComputer on sTarget ("4242 (job)"), in the
    // order the computer's requests run.
    void Queue(const QString& sComputer, const QString& sTarget);
    // The answer to sComputer's next request: sWords empty when it was done,
    // else the plug-in's words. The log line of a failure, empty for a success.
    QString Answer(const QString& sComputer, const QString& sWords);
    // "SRV1 - Kill Process: 1,998 done, 2 failed", one line per computer in
    // the order they were first queued. Requests never answered count as
    // failed after a failure (the computer could not go on), else as not done.
    std::vector<TLine> Summary() const;
    bool IsEmpty() const { return poComputers.empty(); }

private:
    struct TComputer {
        QString sName;
        std::deque<QString> Targets;
        int iDone = 0;
        int iFailed = 0;
        bool bLastFailed = false;
    };
    TComputer* Find(const QString& sComputer);

    QString sOperation;
    std::vector<TComputer> poComputers;
};

// What a command acts on, as the log names it: the process id and name for
// a process command, else the session id and its user; Field reads a column
// of the entry.
QString CommandTarget(const TOperation& Operation,
                      const std::function<QString(const QString& sColumn)>& Field);

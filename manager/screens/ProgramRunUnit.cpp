/*
 * Runs the event loop around the main form and settles how the process ends. RunProgram shows the
 * form, calls Started if one is given, and passes the loop's result to LeaveProgram.
 */
#include "ProgramRunUnit.h"

#include "MainFormUnit.h"
#include "PluginComputerBrowserThreadUnit.h"
#include "PluginExecuteThreadUnit.h"
#include "TerminationSignalsUnit.h"

#include <QApplication>
#include <cstdio>
#include <unistd.h>

int RunProgram(int argc, char** argv, const std::function<void(TMainForm&)>& Started)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspan"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvanta Tessaline"));
    QApplication::setDesktopFileName(QStringLiteral("larkspan"));
    int iResult;
    {
        // The inner block destroys the form while the QApplication still exists, and before
        // LeaveProgram counts the workers.
        TTerminationSignals termination;
        TMainForm form;
        QObject::connect(&termination, &TTerminationSignals::Received, &form, &QWidget::close);
        ShowAtStart(form);
        if (Started)
            Started(form);
        iResult = app.exec();
    }
    return LeaveProgram(iResult);
}

int LeaveProgram(int Status)
{
    // Nothing waits for workers still inside a plug-in call; ending here keeps
    // the exit-time destructors from running under them.
    if (TPluginExecuteThread::LiveCount() > 0 || TPluginComputerBrowserThread::LiveCount() > 0) {
        // _exit() does not flush the stdio buffers, so that is done by hand.
        std::fflush(nullptr);
        _exit(Status);
    }
    return Status;
}

// Larkspan: the manager program. One window, one screen at a time; with
// options, the same work for scripts without a window (cli/).
#include "MainFormUnit.h"
#include "PluginComputerBrowserThreadUnit.h"
#include "PluginExecuteThreadUnit.h"
#include "ScriptMainUnit.h"

#include <QApplication>
#include <cstdio>
#include <unistd.h>

namespace {
int RunWindow(int& argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspan"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvanta Tessaline"));
    QApplication::setDesktopFileName(QStringLiteral("larkspan"));
    // QApplication took its own options; anything left is not the window's.
    if (const int iStatus = CheckWindowArguments(QApplication::arguments()))
        return iStatus;
    TMainForm form;
    ShowAtStart(form);
    return app.exec();
}
} // namespace

int main(int argc, char* argv[])
{
    const int iResult =
        WantsCommandLine(argc, argv) ? RunCommandLine(argc, argv) : RunWindow(argc, argv);
    // Nothing waits for workers still inside a plug-in call; ending here keeps
    // the exit-time destructors from running under them.
    if (TPluginExecuteThread::LiveCount() > 0 || TPluginComputerBrowserThread::LiveCount() > 0) {
        std::fflush(nullptr);
        _exit(iResult);
    }
    return iResult;
}

// Larkspan: the manager program. One window, one screen at a time.
#include "MainFormUnit.h"
#include "PluginComputerBrowserThreadUnit.h"
#include "PluginExecuteThreadUnit.h"

#include <QApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspan"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvanta Tessaline"));
    QApplication::setDesktopFileName(QStringLiteral("larkspan"));
    int iResult;
    {
        TMainForm form;
        form.show();
        iResult = app.exec();
    }
    // Nothing waits for workers still inside a plug-in call; ending here keeps
    // the exit-time destructors from running under them.
    if (TPluginExecuteThread::LiveCount() > 0 || TPluginComputerBrowserThread::LiveCount() > 0) {
        std::fflush(nullptr);
        _exit(iResult);
    }
    return iResult;
}

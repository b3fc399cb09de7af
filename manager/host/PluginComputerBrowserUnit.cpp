#include "PluginComputerBrowserUnit.h"

#include "FileScanUnit.h"
#include "HostTextUnit.h"
#include "PluginComputerBrowserThreadUnit.h"
#include "report/WildcardMatch.h"

namespace {
const QString kPluginPattern = QStringLiteral("*.so");
}

TPluginComputerBrowser::TPluginComputerBrowser(QObject* AOwner) : QObject(AOwner) {}

TPluginComputerBrowser::~TPluginComputerBrowser() { CancelAll(); }

void TPluginComputerBrowser::Refresh(const QString& PluginFolder)
{
    CancelAll();
    // A blank folder would scan the current directory and load what lies there.
    if (!TrimBlanks(PluginFolder).isEmpty()) {
        TFileScan scan;
        scan.Start(PluginFolder, false);
        while (scan.Next()) {
            if (WildcardMatch(kPluginPattern, scan.sName()) && !scan.bDirectory()) {
                auto* poWorker = new TPluginComputerBrowserThread(scan.sFullName());
                poWorker->Owner = this;
                poThreadList.append(poWorker);
            }
        }
    }
    // No worker can complete before this returns: completion needs this thread.
    for (TPluginComputerBrowserThread* poWorker : std::as_const(poThreadList))
        poWorker->start();
    // With nothing to run, the search is over at once; the event comes after
    // Refresh returns, as it would from workers.
    if (poThreadList.isEmpty())
        RaiseAllCompleteLater();
}

void TPluginComputerBrowser::RaiseAllCompleteLater()
{
    const unsigned iCancelAtRefresh = iCancelCount;
    QMetaObject::invokeMethod(
        this,
        [this, iCancelAtRefresh] {
            if (iCancelAtRefresh == iCancelCount && poThreadList.isEmpty() && OnAllComplete)
                OnAllComplete(this);
        },
        Qt::QueuedConnection);
}

void TPluginComputerBrowser::CancelAll()
{
    ++iCancelCount;
    for (TPluginComputerBrowserThread* poWorker : std::as_const(poThreadList))
        poWorker->bThreadActive = false;
    poThreadList.clear();
}

void TPluginComputerBrowser::WorkerComplete(TPluginComputerBrowserThread* poWorker)
{
    const unsigned iCancelBefore = iCancelCount;
    poThreadList.removeOne(poWorker);
    if (OnComplete)
        OnComplete(this, poWorker->PluginPathName());
    // A handler that cancelled or refreshed has ended this search.
    if (iCancelCount != iCancelBefore)
        return;
    if (poThreadList.isEmpty() && OnAllComplete)
        OnAllComplete(this);
}

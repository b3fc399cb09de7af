#include "PluginComputerBrowserUnit.h"

#include "FileScanUnit.h"
#include "HostTextUnit.h"
#include "PluginComputerBrowserThreadUnit.h"

namespace {
const QString kPluginPattern = QStringLiteral("*.so");

char16_t FoldAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

// Stand-in for the shared WildcardMatch of manager/controls/WildcardMatch.h,
// to be replaced by it: whole-text match with "*" and "?", letters a to z
// without regard to case.
bool HostWildcardMatch(const QString& sPattern, const QString& sText)
{
    qsizetype p = 0, t = 0, iStar = -1, iResume = 0;
    while (t < sText.size()) {
        if (p < sPattern.size() && sPattern.at(p) == u'*') {
            iStar = p++;
            iResume = t;
        } else if (p < sPattern.size() &&
                   (sPattern.at(p) == u'?' ||
                    FoldAsciiLetter(sPattern.at(p).unicode()) == FoldAsciiLetter(sText.at(t).unicode()))) {
            ++p;
            ++t;
        } else if (iStar >= 0) {
            p = iStar + 1;
            t = ++iResume;
        } else {
            return false;
        }
    }
    while (p < sPattern.size() && sPattern.at(p) == u'*')
        ++p;
    return p == sPattern.size();
}
}

TPluginComputerBrowser::TPluginComputerBrowser(QObject* AOwner) : QObject(AOwner)
{
}

TPluginComputerBrowser::~TPluginComputerBrowser()
{
    CancelAll();
}

void TPluginComputerBrowser::Refresh(const QString& PluginFolder)
{
    CancelAll();
    // A blank folder would scan the current directory and load what lies there.
    if (!TrimBlanks(PluginFolder).isEmpty()) {
        TFileScan scan;
        scan.Start(PluginFolder, false);
        while (scan.Next()) {
            if (HostWildcardMatch(kPluginPattern, scan.sName()) && !scan.bDirectory()) {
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

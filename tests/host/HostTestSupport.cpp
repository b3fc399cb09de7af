/*
 * Lets a host test wait for workers by running the Qt event loop in its own thread, so their
 * queued hand-offs arrive meanwhile. A wait ends on its condition or on a deadline. The fixture
 * clears the probe before a test; afterwards it opens the gates first and only then waits, since a
 * worker still held would keep the live count above zero.
 */
#include "HostTestSupport.h"

#include "HostProbe.h"

#include "PluginComputerBrowserThreadUnit.h"
#include "PluginExecuteThreadUnit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <dlfcn.h>

void SpinPending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents leaves deleteLater requests pending, so they are delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool SpinUntil(const std::function<bool()>& fCondition, int iTimeoutMs)
{
    QDeadlineTimer deadline(iTimeoutMs);
    while (!fCondition()) {
        // The condition comes first, so one that already holds succeeds even with a timeout of 0.
        if (deadline.hasExpired())
            return false;
        // A short nested loop: handles the workers' hand-offs as they come,
        // without burning the processor the workers need.
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool WaitForAllWorkers()
{
    return SpinUntil([] {
        return TPluginExecuteThread::LiveCount() == 0 &&
               TPluginComputerBrowserThread::LiveCount() == 0;
    });
}

bool LibraryIsLoaded(const QString& sPath)
{
    // RTLD_NOLOAD finds a mapped library without loading it, but adds a reference that dlclose
    // must give back.
    void* handle = dlopen(QFile::encodeName(sPath).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

std::string Utf8(const QString& sText) { return sText.toStdString(); }

void HostFixture::SetUp()
{
    HostProbe::Reset();
    ASSERT_TRUE(folder.isValid());
}

void HostFixture::TearDown()
{
    HostProbe::OpenAllGates();
    EXPECT_TRUE(WaitForAllWorkers());
}

std::vector<std::string> HostFixture::EventsStartingWith(const std::string& sPrefix) const
{
    std::vector<std::string> result;
    for (const std::string& sEvent : events)
        if (sEvent.rfind(sPrefix, 0) == 0)
            result.push_back(sEvent);
    return result;
}

size_t HostFixture::IndexOf(const std::string& sPrefix) const
{
    size_t i = 0;
    while (i < events.size() && events[i].rfind(sPrefix, 0) != 0)
        ++i;
    return i;
}

/*
 * Runs the computer browser on folders of real shared libraries and compares the events it raises
 * with the log the plug-ins keep. A test fills a folder, attaches the callbacks, calls Refresh and
 * spins the event loop until the end event has come; it waits for the workers before it judges
 * what was freed or unloaded. File names steer the plug-in: gate-held.so waits at the gate "held",
 * throw.so fails and null.so answers with an empty text. Gates keep workers inside a call, so that
 * a second search or a delete surely meets them running.
 */
#include "HostProbe.h"
#include "HostTestSupport.h"
#include "PluginComputerBrowserThreadUnit.h"
#include "PluginComputerBrowserUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {
class PluginComputerBrowserTest : public HostFixture {
protected:
    // A folder below the test's own with copies of the test plug-ins under
    // the given names; copies, so each name is a library of its own.
    QString MakeFolder(const QString& sName, const QStringList& plugins,
                       const char* sBuilt = HOST_TEST_BROWSER)
    {
        const QString sDir = folder.path() + "/" + sName;
        QDir().mkpath(sDir);
        // QFile::copy does not overwrite, so a name used twice in one folder fails the test here.
        for (const QString& sPlugin : plugins)
            EXPECT_TRUE(QFile::copy(sBuilt, sDir + "/" + sPlugin)) << Utf8(sPlugin);
        return sDir;
    }

    void WriteFile(const QString& sPath, const QByteArray& data)
    {
        QFile file(sPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // Turns each callback into a line in events, so one comparison covers both content and order.
    // The callbacks write into the fixture, which therefore has to outlive the browser.
    void Attach(TPluginComputerBrowser& browser)
    {
        browser.OnStart = [this](TPluginComputerBrowser*, const QString& sSource) {
            events.push_back("start " + Utf8(sSource));
        };
        browser.OnData = [this](TPluginComputerBrowser*, const QString& sSource,
                                const QString& sData) {
            events.push_back("data " + Utf8(sSource) + " " + Utf8(sData));
        };
        browser.OnComplete = [this](TPluginComputerBrowser*, const QString& sSource) {
            events.push_back("complete " + Utf8(sSource));
        };
        browser.OnAllComplete = [this](TPluginComputerBrowser*) {
            events.push_back("all");
            ++iAllComplete;
        };
    }

    // The answer expected from the plug-in whose file name without suffix is sStem: "B" for B.SO.
    // The ë shows whether the text keeps its encoding on the way to OnData.
    static std::string List(const std::string& sStem)
    {
        return "Tëst Group," + sStem + ",127.0.0.1\r\n";
    }
};

TEST_F(PluginComputerBrowserTest, RunsEverySharedLibraryOfTheFolderOnly)
{
    // B.SO proves that the suffix is matched in either case. The text file, the directory named
    // c.so and the plug-in inside it must all be passed over.
    const QString sDir = MakeFolder("Core", {"a.so", "B.SO"});
    WriteFile(sDir + "/readme.txt", "not a plug-in");
    QDir().mkpath(sDir + "/c.so");
    QFile::copy(HOST_TEST_BROWSER, sDir + "/c.so/inner.so");
    const std::string a = Utf8(sDir) + "/a.so";
    const std::string b = Utf8(sDir) + "/B.SO";

    TPluginComputerBrowser browser;
    Attach(browser);
    browser.Refresh(sDir);
    EXPECT_TRUE(browser.IsSearching());
    ASSERT_TRUE(SpinUntil([&] { return iAllComplete > 0; }));
    ASSERT_TRUE(WaitForAllWorkers());

    // Two workers run side by side, so only the set of events is fixed here; the order is checked
    // per worker below.
    EXPECT_THAT(EventsStartingWith("start"), UnorderedElementsAre("start " + a, "start " + b));
    EXPECT_THAT(EventsStartingWith("data"),
                UnorderedElementsAre("data " + a + " " + List("a"), "data " + b + " " + List("B")));
    EXPECT_THAT(EventsStartingWith("complete"),
                UnorderedElementsAre("complete " + a, "complete " + b));
    EXPECT_EQ(iAllComplete, 1);
    EXPECT_EQ(events.back(), "all");
    for (const std::string& sWorker : {a, b}) {
        // IndexOf gives events.size() for a missing event. Without a data line this comparison
        // could still pass, but the next one would fail.
        EXPECT_LT(IndexOf("start " + sWorker), IndexOf("data " + sWorker + " "))
            << "one worker's events come in order";
        EXPECT_LT(IndexOf("data " + sWorker + " "), IndexOf("complete " + sWorker));
    }
    EXPECT_THAT(HostProbe::LogStartingWith("load"), UnorderedElementsAre("load a.so", "load B.SO"));
    EXPECT_THAT(HostProbe::LogStartingWith("unload"),
                UnorderedElementsAre("unload a.so", "unload B.SO"));
    EXPECT_THAT(HostProbe::LogStartingWith("free"), UnorderedElementsAre("free a.so", "free B.SO"));
    EXPECT_THAT(HostProbe::LogStartingWith("name"), IsEmpty());
    EXPECT_FALSE(browser.IsSearching());
}

TEST_F(PluginComputerBrowserTest, FilesThatAreNoPluginStillComplete)
{
    const QString sDir = MakeFolder("Core", {"good.so"});
    // text.so has the right suffix but cannot be loaded; three.so loads but lacks an export. The
    // second MakeFolder call adds to the same folder.
    WriteFile(sDir + "/text.so", "not a library");
    MakeFolder("Core", {"three.so"}, HOST_TEST_BROWSER_NONAME);
    const std::string sGood = Utf8(sDir) + "/good.so";

    TPluginComputerBrowser browser;
    Attach(browser);
    browser.Refresh(sDir);
    ASSERT_TRUE(SpinUntil([&] { return iAllComplete > 0; }));
    ASSERT_TRUE(WaitForAllWorkers());

    // A start is raised just for the usable plug-in, while a completion comes for all three files,
    // so completions can outnumber starts.
    EXPECT_THAT(EventsStartingWith("start"), ElementsAre("start " + sGood));
    EXPECT_THAT(EventsStartingWith("data"), ElementsAre("data " + sGood + " " + List("good")));
    EXPECT_THAT(EventsStartingWith("complete"),
                UnorderedElementsAre("complete " + sGood, "complete " + Utf8(sDir) + "/text.so",
                                     "complete " + Utf8(sDir) + "/three.so"));
    EXPECT_EQ(iAllComplete, 1);
    EXPECT_EQ(events.back(), "all");
    // Three of four exports: loaded, and unloaded again without any call.
    EXPECT_THAT(HostProbe::LogStartingWith("load three"), ElementsAre("load three.so"));
    EXPECT_THAT(HostProbe::LogStartingWith("unload three"), ElementsAre("unload three.so"));
    for (const char* sCall : {"init three", "list three", "free three"})
        EXPECT_THAT(HostProbe::LogStartingWith(sCall), IsEmpty()) << sCall;
}

TEST_F(PluginComputerBrowserTest, FailingOrEmptyPluginsEndTheSearch)
{
    const QString sDir = MakeFolder("Core", {"throw.so", "null.so"});
    const std::string sThrow = Utf8(sDir) + "/throw.so";
    const std::string sNull = Utf8(sDir) + "/null.so";

    TPluginComputerBrowser browser;
    Attach(browser);
    browser.Refresh(sDir);
    ASSERT_TRUE(SpinUntil([&] { return iAllComplete > 0; }));
    ASSERT_TRUE(WaitForAllWorkers());

    // An empty answer still counts as data, hence the line that ends in a blank; the plug-in that
    // throws delivers no data line at all.
    EXPECT_THAT(EventsStartingWith("data"), ElementsAre("data " + sNull + " "));
    EXPECT_THAT(EventsStartingWith("complete"),
                UnorderedElementsAre("complete " + sThrow, "complete " + sNull));
    EXPECT_EQ(iAllComplete, 1);
    EXPECT_FALSE(browser.IsSearching());
    // The free call has to follow a failed listing too, and the library must be unloaded after it.
    EXPECT_THAT(HostProbe::LogStartingWith("free"),
                UnorderedElementsAre("free throw.so", "free null.so"));
    EXPECT_THAT(HostProbe::LogStartingWith("unload"),
                UnorderedElementsAre("unload throw.so", "unload null.so"));
    // The failed worker has freed itself; a stale entry would be written here.
    browser.CancelAll();
}

TEST_F(PluginComputerBrowserTest, SecondRefreshSilencesTheFirst)
{
    const QString sSlow = MakeFolder("Slow", {"gate-first.so", "gate-first2.so"});
    const QString sFast = MakeFolder("Fast", {"fast.so"});

    TPluginComputerBrowser browser;
    Attach(browser);
    browser.Refresh(sSlow);
    // Both workers of the first search are now inside a plug-in call and cannot finish until their
    // gates open.
    ASSERT_TRUE(
        SpinUntil([] { return HostProbe::Waiting("first") + HostProbe::Waiting("first2") == 2; }));
    // Delivers the start events of the first search now; left in the queue, they would be counted
    // among the events after the second Refresh.
    SpinPending();
    const size_t iEventsAtRefresh = events.size();

    browser.Refresh(sFast);
    // The second search has to end while the first two workers are still held, so it may not wait
    // for them.
    ASSERT_TRUE(SpinUntil([&] { return iAllComplete > 0; }));
    HostProbe::OpenAllGates();
    ASSERT_TRUE(WaitForAllWorkers());

    // Once released, the old workers run to their end and unload, yet add no line here: four lines
    // from the fast plug-in's search are all that is allowed.
    const std::vector<std::string> after(events.begin() + iEventsAtRefresh, events.end());
    const std::string sFastPlugin = Utf8(sFast) + "/fast.so";
    EXPECT_THAT(after,
                ElementsAre("start " + sFastPlugin, "data " + sFastPlugin + " " + List("fast"),
                            "complete " + sFastPlugin, "all"));
    EXPECT_THAT(HostProbe::LogStartingWith("unload gate"),
                UnorderedElementsAre("unload gate-first.so", "unload gate-first2.so"));
}

TEST_F(PluginComputerBrowserTest, SearchWithoutPluginsEndsAfterRefreshReturns)
{
    struct Case {
        const char* sWhat;
        QString sFolder;
    };
    const Case cases[] = {
        {"empty-folder", MakeFolder("Empty", {})},
        {"missing-folder", folder.path() + "/Missing"},
        {"only-other-files", MakeFolder("Other", {})},
        {"blank-folder-never-means-the-current-one", " "},
    };
    WriteFile(folder.path() + "/Other/notes.txt", "x");
    // Puts the working directory back on every way out, including the early return of a failed
    // ASSERT_TRUE. sBefore is read before setCurrent below changes the directory.
    struct RestoreCurrent {
        QString sBefore = QDir::currentPath();
        ~RestoreCurrent() { QDir::setCurrent(sBefore); }
    } restore;
    // If the blank folder were taken as the current one, current.so would be loaded and the
    // probe's log at the end would not be empty.
    QDir::setCurrent(MakeFolder("Current", {"current.so"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sWhat);
        events.clear();
        iAllComplete = 0;
        TPluginComputerBrowser browser;
        Attach(browser);
        browser.Refresh(c.sFolder);
        // The end is raised later from the event loop, so a caller may finish its own work after
        // Refresh before the callback runs.
        EXPECT_EQ(iAllComplete, 0) << "not raised inside Refresh";
        EXPECT_FALSE(browser.IsSearching());
        ASSERT_TRUE(SpinUntil([&] { return iAllComplete > 0; }));
        // One more pass over the queue, so that a second end event would show up in events.
        SpinPending();
        EXPECT_THAT(events, ElementsAre("all"));
    }
    EXPECT_THAT(HostProbe::Log(), IsEmpty());
}

TEST_F(PluginComputerBrowserTest, DeferredEndOfAnEmptySearchIsDroppedByALaterOne)
{
    const QString sEmpty = MakeFolder("Empty", {});
    const QString sCore = MakeFolder("Core", {"one.so"});
    TPluginComputerBrowser browser;
    Attach(browser);
    browser.Refresh(sEmpty);
    // No event loop runs between the two calls, so the end of the empty search is still waiting
    // when the second search begins. Delivered anyway, it would raise "all" early and make the
    // count 2.
    browser.Refresh(sCore);
    ASSERT_TRUE(SpinUntil([&] { return iAllComplete > 0; }));
    ASSERT_TRUE(WaitForAllWorkers());
    EXPECT_EQ(iAllComplete, 1);
    EXPECT_EQ(events.back(), "all");
    EXPECT_THAT(EventsStartingWith("data"), testing::SizeIs(1));

    // Destroyed before its deferred event: nothing arrives.
    events.clear();
    auto* doomed = new TPluginComputerBrowser;
    Attach(*doomed);
    doomed->Refresh(sEmpty);
    delete doomed;
    SpinPending();
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(PluginComputerBrowserTest, DestroyingTheBrowserWhileWorkersRunIsClean)
{
    const QString sDir = MakeFolder("Core", {"gate-held.so"});
    auto* browser = new TPluginComputerBrowser;
    Attach(*browser);
    browser->Refresh(sDir);
    ASSERT_TRUE(SpinUntil([] { return HostProbe::Waiting("held") == 1; }));
    // Empties the queue before the count is taken, so any later growth of events comes from after
    // the delete.
    SpinPending();
    const size_t iEventsAtDestroy = events.size();

    delete browser;
    // Opened after the delete, so the worker returns from its plug-in call when the browser no
    // longer exists; it must then still free itself and unload the library.
    HostProbe::OpenGate("held");
    ASSERT_TRUE(WaitForAllWorkers());
    EXPECT_EQ(events.size(), iEventsAtDestroy);
    EXPECT_THAT(HostProbe::LogStartingWith("unload"), ElementsAre("unload gate-held.so"));
}
}

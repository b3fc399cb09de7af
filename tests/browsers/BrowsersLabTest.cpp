// The shipped browsers for real, inside lab.sh: the local network's avahi,
// the resolver that never answers, and the plug-ins loaded by the host.

#include "LabFixture.h"
#include "Limits.h"
#include "LocalNetworkList.h"
#include "PluginComputerBrowserThreadUnit.h"
#include "PluginComputerBrowserUnit.h"
#include "SshConfigList.h"
#include "TestFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using TClock = std::chrono::steady_clock;

class BrowsersLabTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string sWhy;
        if (!lab::InLab(sWhy))
            GTEST_SKIP() << sWhy;
    }
};

TEST_F(BrowsersLabTest, LocalNetworkFindsTheServersTheLabPublishes)
{
    const auto rows = lab::RowsBySource(browser::LocalNetworkList(browser::kBrowseTime));
    EXPECT_EQ(rows, (std::map<std::string, std::vector<std::string>>{
                        {"Local network", lab::ExpectedRows().at("Local network")}}));
}

TEST_F(BrowsersLabTest, SshConfigurationDoesNotWaitForADeadResolver)
{
    TTestFolder folder;
    ASSERT_TRUE(folder.Valid());
    browser::TSshConfigPlaces places;
    places.sUserFile = folder.Write("config", "Host far\n    HostName far.lab.invalid\n"
                                              "Host near\n    HostName 192.0.2.10\n");
    places.sUserFolder = folder.Path();
    auto lookup = browser::MakeSystemLookup();

    // The lab's resolver takes 6 s to give up on a name; the browser waits
    // kLookupTime (2 s). A contract, not a benchmark: the bound is loose.
    const auto start = TClock::now();
    EXPECT_EQ(browser::SshConfigList(places, browser::SystemFiles(), *lookup),
              "SSH configuration,far\r\nSSH configuration,near,192.0.2.10\r\n");
    EXPECT_LT(TClock::now() - start, std::chrono::milliseconds(4500));
    // Freeing it waits for the lookup still running, so it never writes
    // into freed memory.
    lookup.reset();
}

TEST_F(BrowsersLabTest, TheHostRunsTheShippedPluginsFromAFolder)
{
    lab::WriteAdministratorFiles();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString sCore = folder.path() + "/Core";
    QDir().mkpath(sCore);
    for (const char* sPlugin : {BROWSER_SSHCONFIG, BROWSER_KNOWNHOSTS, BROWSER_LOCALNETWORK})
        ASSERT_TRUE(QFile::copy(sPlugin, sCore + "/" + QFileInfo(sPlugin).fileName()));

    std::map<std::string, std::string> lists; // plug-in file -> its list
    int iAllComplete = 0;
    TPluginComputerBrowser browser;
    browser.OnData = [&](TPluginComputerBrowser*, const QString& sSource, const QString& sData) {
        lists[QFileInfo(sSource).fileName().toStdString()] = sData.toStdString();
    };
    browser.OnAllComplete = [&](TPluginComputerBrowser*) { ++iAllComplete; };
    browser.Refresh(sCore);
    ASSERT_TRUE(QTest::qWaitFor([&] { return iAllComplete > 0; }, 30000));
    ASSERT_TRUE(
        QTest::qWaitFor([] { return TPluginComputerBrowserThread::LiveCount() == 0; }, 30000));

    const auto expected = lab::ExpectedRows();
    const std::map<std::string, std::string> sources = {
        {"SshConfig.so", "SSH configuration"},
        {"KnownHosts.so", "Known hosts (1 hashed entry not shown)"},
        {"LocalNetwork.so", "Local network"},
    };
    ASSERT_EQ(lists.size(), sources.size());
    for (const auto& [sFile, sSource] : sources)
        EXPECT_EQ(lab::RowsBySource(lists[sFile]), (std::map<std::string, std::vector<std::string>>{
                                                       {sSource, expected.at(sSource)}}))
            << sFile;
    EXPECT_EQ(iAllComplete, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The Secret Service form for real: a private session bus, and a GNOME
// keyring on it. Exits with 77 (skipped) where neither can run headless.
//
// The suites run in the order they are written: the first one before the
// keyring is started.
#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "FileCredentialStore.h"
#include "KeyFillerFile.h"
#include "QtPrinters.h"
#include "ScopedVariable.h"
#include "SecretServiceCredentialStore.h"
#include "SettingsUnit.h"
#include "SqliteSettingsStore.h"
#include "TestSession.h"

namespace {

// Points to a local of main, set before the tests run and valid until they end.
TTestSession* poSession = nullptr;
// Set once when the keyring does not start; the fixture then skips its tests and main turns
// success into 77.
bool bKeyringFailed = false;

// What another program finds in the keyring under the product's schema.
std::string ItemInKeyring()
{
    // The table gets no free functions because its keys and values are literals; the unref below
    // releases the table alone.
    GHashTable* poAttributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(poAttributes, const_cast<char*>("xdg:schema"),
                        const_cast<char*>("com.corvanta.Tessaline"));
    g_hash_table_insert(poAttributes, const_cast<char*>("setting"),
                        const_cast<char*>("credentials"));
    // Asks without a schema and names it as an attribute, so the search does not go through the
    // store under test. Null means no item or an error, and both become an empty text.
    gchar* sSecret = secret_password_lookupv_sync(nullptr, poAttributes, nullptr, nullptr);
    g_hash_table_unref(poAttributes);
    const std::string sItem = sSecret ? sSecret : "";
    secret_password_free(sSecret);
    return sItem;
}

// Puts the result and the three texts in one list, so that a single comparison covers them and a
// failure prints them together.
QStringList Loaded()
{
    QString sUser, sPassword, sDomain;
    const bool bRemembered = LoadCredentials(sUser, sPassword, sDomain);
    return {bRemembered ? "remembered" : "nothing", sUser, sPassword, sDomain};
}

// The machine routines on a test folder, with the Secret Service allowed.
class TKeyringLocation {
public:
    TKeyringLocation()
    {
        Location.bSecretService = true;
        SetSettingsLocation(Location);
    }
    // Runs before the members are destroyed, so the routines stop using the folder while it still
    // exists.
    ~TKeyringLocation() { ResetSettingsLocation(); }

    // The order of these three matters: Location is built from Folder, and File from Location.
    TTempFolder Folder;
    TSettingsLocation Location = TSettingsLocation::InFolder(Folder.Path());
    TFileCredentialStore File{Location.sUserFolder, DefaultKeyFiller()};
};

} // namespace

TEST(SecretServiceAbsent, NotOfferedWithoutABusOrAServiceOnIt)
{
    // Holds only while this suite runs before the fixture below, which starts the keyring.
    ASSERT_FALSE(poSession->KeyringRunning());
    EXPECT_FALSE(TSecretServiceCredentialStore::Offered()) << "a bus without a Secret Service";
    TTempFolder noBus;
    TScopedVariable address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    // With no address set, GLib looks for a socket named "bus" in the runtime folder; an empty
    // folder closes that way too. Both variables come back at the end of the test, so later tests
    // find the bus again.
    TScopedVariable runtime("XDG_RUNTIME_DIR", noBus.Path());
    EXPECT_FALSE(TSecretServiceCredentialStore::Offered()) << "no bus named";
}

TEST(SecretServiceAbsent, TheFileKeepsTheCredentialsThen)
{
    TKeyringLocation place;
    SaveCredentials("alice", "pw", "CORP");
    TRememberedCredentials inFile;
    // Read through a store of its own on the same folder and filler, which proves that the file
    // holds the record and not just that the routines can load it.
    ASSERT_TRUE(place.File.Load(inFile));
    EXPECT_EQ(inFile.Password, "pw");
    EXPECT_EQ(Loaded(), QStringList({"remembered", "alice", "pw", "CORP"}));
}

class SecretServiceCredentialStore : public ::testing::Test {
protected:
    // Runs once, before the first test of this suite, and so after the tests that need the keyring
    // absent.
    static void SetUpTestSuite()
    {
        if (!poSession->KeyringRunning() && !poSession->StartKeyring())
            bKeyringFailed = true;
    }
    void SetUp() override
    {
        if (bKeyringFailed)
            GTEST_SKIP() << "the keyring does not run headless here";
        // The keyring lives on from test to test, so an item left by the one before is removed
        // first.
        TSecretServiceCredentialStore().Remove();
    }
};

TEST_F(SecretServiceCredentialStore, KeepsOneItemInTheKeyring)
{
    ASSERT_TRUE(TSecretServiceCredentialStore::Offered());
    TSecretServiceCredentialStore store;
    TRememberedCredentials read;
    EXPECT_FALSE(store.Load(read));

    ASSERT_TRUE(store.Save({"alice", "s3cret, with=signs", "CORP"}));
    // Looks past the store: the item's secret must be the record text with its name=value lines.
    EXPECT_NE(ItemInKeyring().find("UserName=alice\n"), std::string::npos) << ItemInKeyring();
    ASSERT_TRUE(store.Load(read));
    EXPECT_EQ(QStringList({read.UserName, read.Password, read.Domain}),
              QStringList({"alice", "s3cret, with=signs", "CORP"}));

    ASSERT_TRUE(store.Save({"bob", "", ""}));
    ASSERT_TRUE(store.Load(read));
    EXPECT_EQ(read.UserName, "bob") << "one item, replaced";

    // Forgetting leaves no item behind.
    ASSERT_TRUE(store.Save({}));
    EXPECT_EQ(ItemInKeyring(), "");
    EXPECT_FALSE(store.Load(read));
    EXPECT_TRUE(store.Remove());
}

TEST_F(SecretServiceCredentialStore, TheRoutinesUseItAndMoveEverythingElseIntoIt)
{
    TKeyringLocation place;
    // Saved in the file while no keyring was there: the newer record.
    ASSERT_TRUE(place.File.Save({"bob", "from-file", ""}));
    // The load itself does the move: it returns the file's record, puts it into the keyring and
    // removes the file.
    EXPECT_EQ(Loaded(), QStringList({"remembered", "bob", "from-file", ""}));
    TRememberedCredentials left;
    EXPECT_FALSE(place.File.Load(left)) << "moved, not copied";
    EXPECT_NE(ItemInKeyring().find("UserName=bob\n"), std::string::npos);

    SaveCredentials("alice", "pw", "CORP");
    EXPECT_EQ(Loaded(), QStringList({"remembered", "alice", "pw", "CORP"}));
    EXPECT_FALSE(place.File.Load(left));

    // Forgotten while no keyring was there: forgotten in the keyring too.
    ASSERT_TRUE(place.File.Save({}));
    EXPECT_EQ(Loaded(), QStringList({"nothing", "", "", ""}));
    EXPECT_EQ(ItemInKeyring(), "");

    // What an earlier version kept in the shared store.
    {
        // The inner block closes this store before the routines are called again.
        TSqliteSettingsStore shared(place.Location);
        SaveCredentials(shared, DefaultKeyFiller(), "root", "r00t-pw", "");
        ASSERT_TRUE(shared.Commit());
    }
    EXPECT_EQ(Loaded(), QStringList({"remembered", "root", "r00t-pw", ""}));
    EXPECT_NE(ItemInKeyring().find("UserName=root\n"), std::string::npos);
    {
        TSqliteSettingsStore shared(place.Location);
        TRegValue value;
        TKeyHandle h;
        // The key must still be there; it is the password value that has to be gone after the
        // move.
        ASSERT_TRUE(shared.OpenKey(HKEY_LOCAL_MACHINE, SettingsText::TessalineKey, h));
        EXPECT_FALSE(shared.QueryValue(h, "Password", value)) << "gone from the shared store";
    }
    EXPECT_FALSE(place.File.Load(left));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Declared in main so that the bus outlives the tests.
    TTestSession session;
    if (!session.StartBus()) {
        std::fprintf(stderr, "no session bus can be started here\n");
        return 77;
    }
    // Set before any test runs, as the stores find the bus through this variable.
    setenv("DBUS_SESSION_BUS_ADDRESS", session.BusAddress().c_str(), 1);
    poSession = &session;
    const int iResult = RUN_ALL_TESTS();
    // Only success turns into a skip: a failure in the tests that ran without the keyring is still
    // reported as one.
    if (iResult == 0 && bKeyringFailed) {
        std::fprintf(stderr, "the keyring does not run headless here\n");
        return 77;
    }
    return iResult;
}

/*
 * Runs the settings routines against a store held in memory, where a test can look into the nodes,
 * count closes and switch on failures. Most tests save through the fixture's helpers, disturb the
 * store or plant a value in it, then load again and compare. Output variables start with junk,
 * which shows whether a failed load clears them or leaves them alone. The tests of moving shared
 * credentials add a second store in memory, which stands for one user's own record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "MemoryStore.h"
#include "QtPrinters.h"
#include "SettingsUnit.h"

namespace {

const TKeyPath TessalinePath = SettingsText::TessalineKey;
const TKeyPath ComputersPath = SettingsText::TessalineKey + QStringList{"Computers"};

// Its members are public because the lambdas in a later table reach Save and Store through a
// SettingsUnitTest reference, which protected access would not allow from a derived test class.
class SettingsUnitTest : public ::testing::Test {
public:
    bool Load(QString& sUser, QString& sPassword, QString& sDomain)
    {
        return LoadCredentials(Store, DefaultKeyFiller(), sUser, sPassword, sDomain);
    }
    void Save(const QString& sUser, const QString& sPassword, const QString& sDomain)
    {
        SaveCredentials(Store, DefaultKeyFiller(), sUser, sPassword, sDomain);
    }
    QStringList LoadList()
    {
        // The list starts with an entry so that a load which appends, or returns without clearing,
        // is noticed in every comparison.
        QStringList list{"left over"};
        LoadComputerList(Store, list);
        return list;
    }
    TRegValue StoredValue(const QString& sName)
    {
        // The result of the query is dropped: a missing value comes back as whatever a fresh
        // TRegValue holds.
        TRegValue value;
        Store.QueryValue(Store.Key(TessalinePath), sName, value);
        return value;
    }

    TMemoryStore Store;
};

TRegValue Binary(const char* sData)
{
    TRegValue value;
    value.iType = REG_BINARY;
    // Assigning a C string stops at its first zero byte, so this helper cannot build data with
    // zeros inside.
    value.Data = sData;
    return value;
}

} // namespace

TEST_F(SettingsUnitTest, FirstStartGivesNothingAndLeavesEmptyKeys)
{
    EXPECT_EQ(LoadList(), QStringList());
    // Nothing has been saved yet, so it is the load itself that created this key.
    EXPECT_NE(Store.Key(ComputersPath), NoKey);
    QString sUser = "x", sPassword = "y", sDomain = "z";
    EXPECT_FALSE(Load(sUser, sPassword, sDomain));
    EXPECT_EQ(sUser + sPassword + sDomain, "");
    EXPECT_NE(Store.Key(TessalinePath), NoKey);
    EXPECT_TRUE(Store.Nodes[Store.Key(TessalinePath)].Values.empty());
}

TEST_F(SettingsUnitTest, ComputerListRoundTripsAndEmptyListClearsIt)
{
    SaveComputerList(Store, {"SRV1", "SRV2"});
    EXPECT_EQ(LoadList(), QStringList({"SRV1", "SRV2"}));
    SaveComputerList(Store, {});
    EXPECT_EQ(Store.Key(ComputersPath), NoKey) << "an empty list leaves no key until the next load";
    EXPECT_EQ(LoadList(), QStringList());
    EXPECT_NE(Store.Key(ComputersPath), NoKey);
}

TEST_F(SettingsUnitTest, ComputerListEntriesAsTheStoreHoldsThem)
{
    struct TCase {
        const char* sName;
        QStringList Saved;
        QStringList Loaded;
    };
    // Names sort without regard to case: srv10 comes before SRV2 because 1 is less than 2 once the
    // letters are equal. Of three spellings of one name the first written stays, since the later
    // ones find the existing key.
    const TCase cases[] = {
        {"store-enumeration-order", {"SRV2", "ALPHA", "srv10"}, {"ALPHA", "srv10", "SRV2"}},
        {"case-duplicates-count-once", {"Srv1", "SRV1", "srv1"}, {"Srv1"}},
        {"backslash-kept-in-one-entry", {"CORP\\SRV1", "CORP"}, {"CORP", "CORP\\SRV1"}},
        {"empty-entry-stores-nothing", {"", "SRV1"}, {"SRV1"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        // Every save replaces the whole list, so a case needs no reset after the one before it.
        SaveComputerList(Store, c.Saved);
        EXPECT_EQ(LoadList(), c.Loaded);
    }
}

TEST_F(SettingsUnitTest, SaveRemovesOldEntriesWithEverythingBelowThem)
{
    TKeyHandle h;
    // OLD gets two levels below it because a registry refuses to delete a key that still has
    // subkeys. Removing just the direct children of Computers would therefore fail here; the save
    // has to clear from the bottom up.
    Store.CreateKey(HKEY_LOCAL_MACHINE, ComputersPath + QStringList{"OLD", "Nested", "Deeper"}, h);
    Store.CreateKey(HKEY_LOCAL_MACHINE, ComputersPath + QStringList{"OLD2"}, h);
    SaveComputerList(Store, {"NEW"});
    EXPECT_EQ(LoadList(), QStringList({"NEW"}));
}

TEST_F(SettingsUnitTest, SaveThatCannotDeleteKeepsOldEntriesBesideTheNew)
{
    SaveComputerList(Store, {"OLD"});
    // With deletion failing, the save still goes on to write, so the result is the union of both
    // lists rather than an error or an empty list.
    Store.bFailDelete = true;
    SaveComputerList(Store, {"NEW"});
    EXPECT_EQ(LoadList(), QStringList({"NEW", "OLD"}));
}

TEST_F(SettingsUnitTest, UnavailableStoreReadsEmptyAndTakesNothing)
{
    SaveComputerList(Store, {"SRV1"});
    Save("admin", "pw", "CORP");
    // The flag hides the contents without dropping them. Once it is cleared, the loads below show
    // that neither save made during the outage reached the store.
    Store.bUnavailable = true;
    EXPECT_EQ(LoadList(), QStringList());
    QString sUser = "x", sPassword = "y", sDomain = "z";
    EXPECT_FALSE(Load(sUser, sPassword, sDomain));
    EXPECT_EQ(sUser + sPassword + sDomain, "");
    SaveComputerList(Store, {"OTHER"});
    Save("other", "pw2", "");
    Store.bUnavailable = false;
    EXPECT_EQ(LoadList(), QStringList({"SRV1"}));
    EXPECT_TRUE(Load(sUser, sPassword, sDomain));
    EXPECT_EQ(sUser, "admin");
    EXPECT_EQ(sPassword, "pw");
}

TEST_F(SettingsUnitTest, CredentialsRoundTripWithUserNameWrittenAndUsernameRead)
{
    Save("admin", "s3cr\u00e9t", "CORP");
    // The map is searched by the lower-case name, while the first member of its entry keeps the
    // spelling used when writing. That is how a value written as UserName is found when Username
    // is asked for.
    const auto& values = Store.Nodes[Store.Key(TessalinePath)].Values;
    ASSERT_EQ(values.count(QString("username")), 1u);
    EXPECT_EQ(values.at("username").first, "UserName");
    // Six characters of password give 44 characters of stored text, the same length that a later
    // test finds for an empty password.
    EXPECT_EQ(StoredValue("Password").sText.size(), 44);
    EXPECT_NE(StoredValue("Password").sText, "s3cr\u00e9t");

    QString sUser, sPassword, sDomain;
    EXPECT_TRUE(Load(sUser, sPassword, sDomain));
    EXPECT_EQ(sUser, "admin");
    EXPECT_EQ(sPassword, "s3cr\u00e9t");
    EXPECT_EQ(sDomain, "CORP");
    // One save and one load make two closes. A routine that returned without closing its handle
    // would leave the count short.
    EXPECT_EQ(Store.iClosed[Store.Key(TessalinePath)], 2) << "the key is closed after each visit";
}

TEST_F(SettingsUnitTest, RememberedWhenAnythingButBlanksRemains)
{
    struct TCase {
        const char* sName;
        QString sUser, sPassword, sDomain;
        bool bRemembered;
    };
    const TCase cases[] = {
        {"all-empty", "", "", "", false},
        {"password-only", "", "pw", "", true},
        {"domain-only", "", "", "CORP", true},
        {"user-of-blanks", "   ", "", "", false},
        {"control-characters", "\t", "\r\n", "\x01", false},
        {"blank-password", "", " ", "", false},
        {"non-breaking-space-is-content", "\u00a0", "", "", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        Save(c.sUser, c.sPassword, c.sDomain);
        QString sUser, sPassword, sDomain;
        // The return value says whether anything worth remembering was found, not whether the read
        // worked. A user name of three blanks gives false, yet the three blanks come back
        // unchanged in sUser.
        EXPECT_EQ(Load(sUser, sPassword, sDomain), c.bRemembered);
        EXPECT_EQ(sUser, c.sUser);
        EXPECT_EQ(sPassword, c.sPassword);
        EXPECT_EQ(sDomain, c.sDomain);
    }
    // The last case in the table had an empty password, so this looks at what such a password
    // becomes in the store.
    EXPECT_EQ(StoredValue("Password").sText.size(), 44) << "the empty password is stored protected";
}

TEST_F(SettingsUnitTest, NonTextValueStopsLoadWithEmptyOutputs)
{
    for (const char* sName : {"Password", "Username", "Domain"}) {
        SCOPED_TRACE(sName);
        Save("admin", "pw", "CORP");
        // The save just before put all three values back as text, so exactly one is wrong in each
        // pass. Put with Username replaces the value saved as UserName, because names ignore case.
        Store.Put(Store.Key(TessalinePath), sName, Binary("\x01\x02"));
        QString sUser = "x", sPassword = "y", sDomain = "z";
        EXPECT_FALSE(Load(sUser, sPassword, sDomain));
        EXPECT_EQ(sUser + sPassword + sDomain, "");
    }
}

TEST_F(SettingsUnitTest, TextIsTakenUpToItsFirstZero)
{
    TKeyHandle h;
    Store.CreateKey(HKEY_LOCAL_MACHINE, TessalinePath, h);
    // The stored text is nine characters long, with a zero after the fourth; the load returns the
    // first four. User name and password are missing altogether, which does not stop the load: the
    // domain alone makes it return true.
    Store.SetTextValue(h, "Domain", QString("CORP") + QChar(0) + "junk");
    QString sUser, sPassword, sDomain;
    EXPECT_TRUE(Load(sUser, sPassword, sDomain));
    EXPECT_EQ(sDomain, "CORP");
}

TEST_F(SettingsUnitTest, FailedWriteStopsTheSaveButKeepsWhatWasWritten)
{
    Save("old", "oldpw", "OLDDOM");
    // The outcome depends on the order of writing: user name, password, domain. Failure at the
    // second leaves a new user name beside the old domain, so a save is not atomic at this level.
    Store.sFailWriteOf = "Password";
    Save("new", "newpw", "NEWDOM");
    EXPECT_EQ(StoredValue("UserName").sText, "new");
    EXPECT_EQ(StoredValue("Domain").sText, "OLDDOM");
}

TEST_F(SettingsUnitTest, OtherFillerMakesOnlyThePasswordUnreadable)
{
    Save("admin", "secret", "CORP");
    TKeyFiller other = DefaultKeyFiller();
    // Changing bits in a single byte of the filler is enough to make the stored password come out
    // different, while user name and domain do not depend on the filler.
    other[10] ^= 0x5A;
    QString sUser, sPassword, sDomain;
    LoadCredentials(Store, other, sUser, sPassword, sDomain);
    EXPECT_EQ(sUser, "admin");
    EXPECT_EQ(sDomain, "CORP");
    EXPECT_NE(sPassword, "secret");
}

namespace {

// One user's own store in memory.
class TMemoryCredentialStore : public TCredentialStore {
public:
    bool Load(TRememberedCredentials& Credentials) override
    {
        // Credentials is left untouched when nothing is held, so a caller keeps what it passed in.
        if (!bHeld)
            return false;
        Credentials = Held;
        return true;
    }
    bool Save(const TRememberedCredentials& Credentials) override
    {
        // Counts attempts, including those that fail, so a count of zero proves that Save was not
        // called.
        ++iSaves;
        if (bFailSave)
            return false;
        Held = Credentials;
        bHeld = true;
        return true;
    }
    bool Remove() override
    {
        // Dropping the flag is enough, since Load looks at it before it touches Held.
        bHeld = false;
        return true;
    }

    TRememberedCredentials Held;
    bool bHeld = false;
    bool bFailSave = false;
    int iSaves = 0;
};

} // namespace

TEST_F(SettingsUnitTest, SharedCredentialsMoveOnceToTheUserWhoHasNone)
{
    struct TCase {
        const char* sName;
        std::function<void(SettingsUnitTest&)> PutShared;
        std::optional<TRememberedCredentials> Own;
        bool bOwnFails;
        // What the user's store holds afterwards, and whether the shared store still holds it.
        TRememberedCredentials Expected;
        bool bSharedKept;
    };
    const TRememberedCredentials shared = {"root", "r00t-pw", "CORP"};
    const TRememberedCredentials mine = {"me", "mine", ""};
    auto putShared = [&](SettingsUnitTest& t) {
        t.Save(shared.UserName, shared.Password, shared.Domain);
    };
    const TCase cases[] = {
        {"moved-to-a-user-without-any", putShared, std::nullopt, false, shared, false},
        {"moved-over-an-emptied-record", putShared, TRememberedCredentials{}, false, shared, false},
        {"the-users-own-win", putShared, mine, false, mine, false},
        {"kept-while-the-user-store-cannot-take-it", putShared, std::nullopt, true, {}, true},
        {"forgotten-shared-record-is-only-removed",
         [](SettingsUnitTest& t) { t.Save("", "", ""); },
         std::nullopt,
         false,
         {},
         false},
        {"unreadable-shared-record-is-only-removed",
         [&](SettingsUnitTest& t) {
             putShared(t);
             t.Store.Put(t.Store.Key(TessalinePath), "Password", Binary("\x01"));
         },
         std::nullopt,
         false,
         {},
         false},
        {"nothing-shared", [](SettingsUnitTest&) {}, mine, false, mine, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        // A new store for every case, since a shared record left by the case before would be moved
        // in this one.
        Store = TMemoryStore();
        c.PutShared(*this);
        TMemoryCredentialStore own;
        if (c.Own)
            own.Save(*c.Own);
        // Seeding the user's record went through Save and was counted. The count is reset, and
        // failure switched on, only after that, or the seed itself would be refused.
        own.iSaves = 0;
        own.bFailSave = c.bOwnFails;

        MoveSharedCredentials(Store, DefaultKeyFiller(), own);
        TRememberedCredentials held;
        // When the user has no record, held keeps its empty defaults, so an expected value of {}
        // covers both no record and an empty one.
        own.Load(held);
        EXPECT_EQ(QStringList({held.UserName, held.Password, held.Domain}),
                  QStringList({c.Expected.UserName, c.Expected.Password, c.Expected.Domain}));
        const TKeyHandle hShared = Store.Key(TessalinePath);
        // A key without values counts as gone. The test against NoKey comes first so that the node
        // lookup is not made with an invalid handle.
        EXPECT_EQ(hShared != NoKey && !Store.Nodes[hShared].Values.empty(), c.bSharedKept);

        // Once moved, a second run finds nothing left to move.
        own.iSaves = 0;
        own.bFailSave = false;
        // The case that keeps the shared record is left out, because with saving possible again a
        // second run would rightly move it.
        if (!c.bSharedKept) {
            MoveSharedCredentials(Store, DefaultKeyFiller(), own);
            EXPECT_EQ(own.iSaves, 0);
        }
    }
    Store = TMemoryStore();
    TMemoryCredentialStore own;
    MoveSharedCredentials(Store, DefaultKeyFiller(), own);
    // This differs from LoadCredentials, which leaves an empty key behind on a first start.
    EXPECT_EQ(Store.Key(TessalinePath), NoKey) << "looking creates no key";
}

TEST_F(SettingsUnitTest, WindowSizeComesBackOnlyAsTwoPlainNumbersInRange)
{
    QSize size(1, 1);
    EXPECT_FALSE(LoadWindowSize(Store, size)) << "nothing stored yet";
    SaveWindowSize(Store, QSize(800, 1000));
    ASSERT_TRUE(LoadWindowSize(Store, size));
    EXPECT_EQ(size, QSize(800, 1000));
    // Sizes no window has are not stored.
    for (const QSize& wrong : {QSize(0, 500), QSize(500, -1), QSize(MaxWindowSide + 1, 500)}) {
        // One bad side rejects the whole size: the valid 500 is not written either, and 800 by
        // 1000 stays as it was.
        SaveWindowSize(Store, wrong);
        ASSERT_TRUE(LoadWindowSize(Store, size));
        EXPECT_EQ(size, QSize(800, 1000));
    }

    // What another hand wrote into the shared file.
    const TKeyPath windowPath = SettingsText::TessalineKey + QStringList{"Window"};
    struct TCase {
        const char* sName;
        const char* sWidth;
        const char* sHeight;
        bool bTaken;
    };
    // The limit itself is accepted and one more is not. The refused rows share a valid height, so
    // the width alone decides. The text 000000800 would be 800 as a number, but its nine digits
    // are refused.
    const TCase cases[] = {
        {"largest", "16384", "16384", true},
        {"too-wide", "16385", "600", false},
        {"zero", "0", "600", false},
        {"signed", "+800", "600", false},
        {"blank-inside", "8 00", "600", false},
        {"long-digits", "000000800", "600", false},
        {"empty", "", "600", false},
        {"not-a-number", "wide", "600", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        TKeyHandle h;
        ASSERT_TRUE(Store.CreateKey(HKEY_LOCAL_MACHINE, windowPath, h));
        Store.SetTextValue(h, "Width", QString::fromUtf8(c.sWidth));
        Store.SetTextValue(h, "Height", QString::fromUtf8(c.sHeight));
        // A refused size must leave the caller's value alone, unlike the credentials, which are
        // emptied on failure. The odd 7 by 7 makes any write visible.
        size = QSize(7, 7);
        EXPECT_EQ(LoadWindowSize(Store, size), c.bTaken);
        if (!c.bTaken) {
            EXPECT_EQ(size, QSize(7, 7));
        }
    }
    TKeyHandle h;
    ASSERT_TRUE(Store.CreateKey(HKEY_LOCAL_MACHINE, windowPath, h));
    // Height still holds 600 from the last case, so the binary type of Width is the sole reason
    // for the refusal.
    Store.Put(h, "Width", Binary("\x03\x20"));
    EXPECT_FALSE(LoadWindowSize(Store, size));
}

// Asking before Kill, Reset and Log Off is on unless turned off, also when
// what is stored cannot be read.
TEST_F(SettingsUnitTest, CommandsAskUnlessTurnedOff)
{
    EXPECT_TRUE(LoadConfirmCommands(Store));
    SaveConfirmCommands(Store, false);
    EXPECT_FALSE(LoadConfirmCommands(Store));
    SaveConfirmCommands(Store, true);
    EXPECT_TRUE(LoadConfirmCommands(Store));
    TKeyHandle h;
    ASSERT_TRUE(
        Store.CreateKey(HKEY_LOCAL_MACHINE, SettingsText::TessalineKey + QStringList{"Window"}, h));
    Store.Put(h, "ConfirmCommands", Binary("0"));
    EXPECT_TRUE(LoadConfirmCommands(Store));
    // Text that is not a recognised answer counts as on, so a damaged setting leads to one
    // question too many rather than a command run unasked.
    Store.SetTextValue(h, "ConfirmCommands", "no");
    EXPECT_TRUE(LoadConfirmCommands(Store));
}

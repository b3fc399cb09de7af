/*
 * Exercises the settings routines on real SQLite files in a temporary folder, including file
 * modes, damage, missing access, other processes and rows or triggers written from outside. The
 * fixture points the routines that take no store at that folder; other tests open a
 * TSqliteSettingsStore themselves and must call Commit for changes to last. Small helpers read the
 * database directly through SQLite, so results are checked without relying on the store under
 * test. Computer lists live in the shared database, while credentials go to a file in the user's
 * own folder, encrypted under the key filler setting. Several tests act differently when run as
 * root, since root is not held back by file modes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "ChildProcess.h"
#include "KeyFillerFile.h"
#include "QtPrinters.h"
#include "SettingsUnit.h"
#include "SqliteSettingsStore.h"
#include "TempFolder.h"

namespace {

mode_t ModeOf(const std::string& sPath)
{
    // Zeroed first, so a path that cannot be examined gives mode 0 instead of leftover stack
    // contents. The mask keeps the permission bits and drops the file type.
    struct stat info {};
    stat(sPath.c_str(), &info);
    return info.st_mode & 07777;
}

bool Exists(const std::string& sPath) { return access(sPath.c_str(), F_OK) == 0; }

std::vector<std::string> FilesIn(const std::string& sFolder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sFolder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to make comparisons
    // stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string IntegrityOf(const std::string& sPath)
{
    sqlite3* hDatabase = nullptr;
    std::string sResult = "cannot open";
    // Opened read-only so that the check can neither create a missing file nor change the one it
    // judges. SQLite may hand back a handle even when opening fails, which is why the close stands
    // outside the condition.
    if (sqlite3_open_v2(sPath.c_str(), &hDatabase, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* hCheck = nullptr;
        sqlite3_prepare_v2(hDatabase, "PRAGMA integrity_check", -1, &hCheck, nullptr);
        // The text belongs to the statement and is copied into sResult before the statement is
        // finalized. A sound database gives the single row ok.
        sResult = sqlite3_step(hCheck) == SQLITE_ROW
                      ? reinterpret_cast<const char*>(sqlite3_column_text(hCheck, 0))
                      : sqlite3_errmsg(hDatabase);
        sqlite3_finalize(hCheck);
    }
    sqlite3_close(hDatabase);
    return sResult;
}

// Runs SQL on the file directly, as another program with access to it could.
std::string RunSql(const std::string& sPath, const std::string& sSql)
{
    sqlite3* hDatabase = nullptr;
    std::string sResult = "cannot open";
    // Without the create flag a wrong path gives an error instead of a new empty database.
    if (sqlite3_open_v2(sPath.c_str(), &hDatabase, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        char* sError = nullptr;
        sResult = sqlite3_exec(hDatabase, sSql.c_str(), nullptr, nullptr, &sError) == SQLITE_OK
                      ? "ok"
                      : sError;
        // SQLite allocates the message, so it is freed here after being copied. On success it is
        // null, which sqlite3_free accepts.
        sqlite3_free(sError);
    }
    sqlite3_close(hDatabase);
    return sResult;
}

std::int64_t CountRows(const std::string& sPath, const std::string& sTable)
{
    sqlite3* hDatabase = nullptr;
    // Minus one stands for a file or table that could not be read, which keeps a failed query
    // apart from a table with no rows.
    std::int64_t iCount = -1;
    if (sqlite3_open_v2(sPath.c_str(), &hDatabase, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* hQuery = nullptr;
        // A table name cannot be bound as a parameter, so it is joined into the text; callers pass
        // fixed names.
        const std::string sSql = "SELECT count(*) FROM " + sTable;
        if (sqlite3_prepare_v2(hDatabase, sSql.c_str(), -1, &hQuery, nullptr) == SQLITE_OK &&
            sqlite3_step(hQuery) == SQLITE_ROW)
            iCount = sqlite3_column_int64(hQuery, 0);
        sqlite3_finalize(hQuery);
    }
    sqlite3_close(hDatabase);
    return iCount;
}

// What a child process returned, or why it returned nothing.
std::string InChild(const std::function<std::string()>& Fn)
{
    // The fallback text equals none of the expected results, so a child that crashes or hangs
    // fails the comparison in the calling test.
    return RunInChild(Fn).value_or("the child failed or hung");
}

class SqliteSettingsStoreTest : public ::testing::Test {
protected:
    QStringList LoadList()
    {
        QStringList list;
        LoadComputerList(list);
        return list;
    }

    // The order of these three members matters: the location is built from the folder's path, and
    // the scoped setting from the location. Destruction runs in reverse, so the location is let go
    // before the folder.
    TTempFolder Folder;
    TSettingsLocation Location = TSettingsLocation::InFolder(Folder.Path());
    TScopedSettingsLocation UseLocation{Location};
};

} // namespace

TEST_F(SqliteSettingsStoreTest, KeysAndValuesIgnoreLetterCase)
{
    TSqliteSettingsStore store(Location);
    ASSERT_TRUE(store.IsOpen());
    TKeyHandle hFirst, hSecond, hChild;
    // The names differ in the case of an accented letter as well as in plain ones. SQLite's own
    // NOCASE comparison folds ASCII letters only and would make two keys here.
    ASSERT_TRUE(store.CreateKey(HKEY_LOCAL_MACHINE, {"Software", "\u00c9quipe"}, hFirst));
    ASSERT_TRUE(store.CreateKey(HKEY_LOCAL_MACHINE, {"SOFTWARE", "\u00e9QUIPE"}, hSecond));
    EXPECT_EQ(hFirst, hSecond);
    ASSERT_TRUE(store.CreateKey(hFirst, {"Child"}, hChild));
    int iCount = 0, iMax = 0;
    ASSERT_TRUE(store.QueryInfoKey(HKEY_LOCAL_MACHINE, iCount, iMax));
    // Two creations gave one subkey below the root, which confirms that equal handles were not
    // merely a coincidence of lookup.
    EXPECT_EQ(iCount, 1);
    QString sName;
    ASSERT_TRUE(store.EnumKey(hFirst, 0, sName));
    EXPECT_EQ(sName, "Child");
    // A false result for an index past the end is what lets a caller count up from zero until the
    // subkeys run out.
    EXPECT_FALSE(store.EnumKey(hFirst, 1, sName));

    ASSERT_TRUE(store.SetTextValue(hFirst, "UserName", "first"));
    ASSERT_TRUE(store.SetTextValue(hFirst, "USERNAME", "second"));
    TRegValue value;
    ASSERT_TRUE(store.QueryValue(hSecond, "username", value));
    EXPECT_EQ(value.iType, REG_SZ);
    EXPECT_EQ(value.sText, "second");
    EXPECT_FALSE(store.QueryValue(hSecond, "Missing", value));
}

TEST_F(SqliteSettingsStoreTest, KeyStepsRefuseWhatTheRegistryRefuses)
{
    TSqliteSettingsStore store(Location);
    TKeyHandle hParent, hChild, hOpened;
    ASSERT_TRUE(store.CreateKey(HKEY_LOCAL_MACHINE, {"A", "B"}, hChild));
    ASSERT_TRUE(store.OpenKey(HKEY_LOCAL_MACHINE, {"a"}, hParent));
    // A exists but C does not, so the path fails at its last step and no part of it is added.
    EXPECT_FALSE(store.OpenKey(HKEY_LOCAL_MACHINE, {"A", "C"}, hOpened)) << "open creates nothing";
    EXPECT_FALSE(store.CreateKey(hParent, {""}, hOpened)) << "empty names";
    EXPECT_FALSE(store.DeleteKey(HKEY_LOCAL_MACHINE, {"A"})) << "a key with subkeys";
    EXPECT_FALSE(store.DeleteKey(HKEY_LOCAL_MACHINE, {})) << "the root";
    ASSERT_TRUE(store.SetTextValue(hChild, "v", "x"));
    ASSERT_TRUE(store.DeleteKey(hParent, {"b"}));
    TRegValue value;
    // The handle stays a number after its key is gone, and every use of it has to fail, for
    // reading as well as for writing.
    EXPECT_FALSE(store.QueryValue(hChild, "v", value));
    EXPECT_FALSE(store.SetTextValue(hChild, "v", "x")) << "a deleted key's handle";
    int iCount, iMax;
    EXPECT_FALSE(store.QueryInfoKey(hChild, iCount, iMax));
    TKeyHandle hAgain;
    ASSERT_TRUE(store.CreateKey(hParent, {"B"}, hAgain));
    // If the number were given out again, a handle kept from before the deletion would silently
    // work on the new key.
    EXPECT_NE(hAgain, hChild) << "handles of deleted keys are not reused";
}

TEST_F(SqliteSettingsStoreTest, NonTextValuesKeepTheirType)
{
    TSqliteSettingsStore store(Location);
    TKeyHandle h;
    ASSERT_TRUE(store.CreateKey(HKEY_LOCAL_MACHINE, {"K"}, h));
    TRegValue binary;
    binary.iType = REG_DWORD;
    // The length is given because the bytes contain zeros; without it the array would end after
    // the first byte.
    binary.Data = QByteArray("\x2a\0\0\0", 4);
    ASSERT_TRUE(store.SetValue(h, "Number", binary));
    TRegValue value;
    ASSERT_TRUE(store.QueryValue(h, "number", value));
    EXPECT_EQ(value.iType, REG_DWORD);
    EXPECT_EQ(value.Data, binary.Data);
}

TEST_F(SqliteSettingsStoreTest, ChangesLastOnlyWhenCommitted)
{
    {
        // The block ends without Commit, so destroying the store drops the new key. The next block
        // opens a fresh store to see what the file really holds.
        TSqliteSettingsStore store(Location);
        TKeyHandle h;
        store.CreateKey(HKEY_LOCAL_MACHINE, {"Dropped"}, h);
    }
    {
        TSqliteSettingsStore store(Location);
        TKeyHandle h;
        EXPECT_FALSE(store.OpenKey(HKEY_LOCAL_MACHINE, {"Dropped"}, h));
        store.CreateKey(HKEY_LOCAL_MACHINE, {"Kept"}, h);
        EXPECT_TRUE(store.Commit());
    }
    TSqliteSettingsStore store(Location);
    TKeyHandle h;
    EXPECT_TRUE(store.OpenKey(HKEY_LOCAL_MACHINE, {"Kept"}, h));
}

TEST_F(SqliteSettingsStoreTest, RoutinesWorkOnTheFileAcrossVisits)
{
    EXPECT_EQ(LoadList(), QStringList());
    QString sUser = "x", sPassword = "y", sDomain = "z";
    EXPECT_FALSE(LoadCredentials(sUser, sPassword, sDomain));
    EXPECT_EQ(sUser + sPassword + sDomain, "");

    SaveComputerList({"SRV2", "SRV1"});
    // The file keeps the order in which the entries were saved, SRV2 first, where the store in
    // memory returns them sorted.
    EXPECT_EQ(LoadList(), QStringList({"SRV2", "SRV1"}));
    SaveComputerList({});
    EXPECT_EQ(LoadList(), QStringList());

    SaveCredentials("admin", "pw", "CORP");
    EXPECT_TRUE(LoadCredentials(sUser, sPassword, sDomain));
    EXPECT_EQ(QStringList({sUser, sPassword, sDomain}), QStringList({"admin", "pw", "CORP"}));
    // Saving three empty texts is how credentials are forgotten; the load after it reports nothing
    // remembered.
    SaveCredentials("", "", "");
    EXPECT_FALSE(LoadCredentials(sUser, sPassword, sDomain));
    EXPECT_EQ(sUser + sPassword + sDomain, "");
}

TEST_F(SqliteSettingsStoreTest, UserNameValueIsSpelledAsWritten)
{
    {
        TSqliteSettingsStore store(Location);
        SaveCredentials(store, DefaultKeyFiller(), "admin", "pw", "CORP");
        ASSERT_TRUE(store.Commit());
    }
    sqlite3* hDatabase = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(Location.sDatabaseFile.c_str(), &hDatabase, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* hQuery = nullptr;
    // Lookups through the store ignore case and would find the value under any spelling, so the
    // names are read straight from the table.
    sqlite3_prepare_v2(hDatabase, "SELECT name FROM reg_value ORDER BY name", -1, &hQuery, nullptr);
    std::vector<std::string> names;
    while (sqlite3_step(hQuery) == SQLITE_ROW)
        names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(hQuery, 0)));
    sqlite3_finalize(hQuery);
    sqlite3_close(hDatabase);
    EXPECT_EQ(names, std::vector<std::string>({"Domain", "Password", "UserName"}));
}

TEST_F(SqliteSettingsStoreTest, FilesArePrivateAndHoldNoClearPassword)
{
    const QString sPassword = QStringLiteral("Cl\u00e9arT3xt-Passw0rd");
    // Under a permissive umask a file SQLite created itself would be 0644.
    struct TUmask {
        // The old mask is saved and replaced as the object is created, and restored by the
        // destructor, also when an ASSERT leaves the test early.
        mode_t iOld = umask(0);
        ~TUmask() { umask(iOld); }
    } permissive;
    SaveComputerList({"SRV1"});
    {
        TSqliteSettingsStore store(Location);
        TKeyHandle h;
        // An uncommitted change keeps SQLite's rollback journal on disk. It holds earlier page
        // contents, so it has to be as private as the database itself.
        ASSERT_TRUE(store.CreateKey(HKEY_LOCAL_MACHINE, {"Pending"}, h));
        const std::string sJournal = Location.sDatabaseFile + "-journal";
        ASSERT_TRUE(Exists(sJournal));
        EXPECT_EQ(ModeOf(sJournal) & 0007, 0u);
    }
    SaveCredentials("admin", sPassword, "CORP");
    SaveCredentials("admin", sPassword + "2", "CORP"); // the old text must not linger either
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder.Path())) {
        const std::string sPath = entry.path().string();
        // The folder's path and the slash after it are cut off, leaving names such as
        // user/credentials.
        names.push_back(sPath.substr(Folder.Path().size() + 1));
        SCOPED_TRACE(names.back());
        EXPECT_EQ(ModeOf(sPath) & 0007, 0u);
        if (entry.is_directory())
            continue;
        // The password is searched for as UTF-8, as UTF-16 and by its plain ASCII tail, which
        // would also be found if the accented letter had been stored in some other encoding.
        const std::string sBytes = ReadWholeFile(sPath);
        EXPECT_EQ(sBytes.find(sPassword.toStdString()), std::string::npos);
        // QString holds two bytes per UTF-16 unit, hence the doubled size.
        const QByteArray utf16(reinterpret_cast<const char*>(sPassword.utf16()),
                               sPassword.size() * 2);
        EXPECT_EQ(sBytes.find(utf16.toStdString()), std::string::npos);
        EXPECT_EQ(sBytes.find("T3xt-Passw0rd"), std::string::npos);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              std::vector<std::string>({"keyfiller", "settings.db", "user", "user/credentials"}))
        << "no journal or temporary file left behind";
    EXPECT_EQ(ModeOf(Location.sDatabaseFile), 0600u);
    EXPECT_EQ(ModeOf(Location.sUserFolder), 0700u);
    EXPECT_EQ(ModeOf(Location.sUserFolder + "/credentials"), 0600u);
}

TEST_F(SqliteSettingsStoreTest, CreatesAMissingFolderPrivately)
{
    const TSettingsLocation nested = TSettingsLocation::InFolder(Folder.File("tessaline"));
    // Replaces the location set by the fixture with a folder that does not exist yet, so the save
    // has to create it.
    SetSettingsLocation(nested);
    SaveComputerList({"SRV1"});
    ASSERT_TRUE(Exists(nested.sDatabaseFile));
    EXPECT_EQ(ModeOf(nested.sFolder) & 0007, 0u);
    EXPECT_EQ(ModeOf(nested.sDatabaseFile) & 0007, 0u);
    EXPECT_EQ(ModeOf(nested.sKeyFillerFile) & 0007, 0u);
    // The group is expected to have access to the database just when it has full access to the
    // folder. Otherwise this check is skipped and the ones above still hold.
    if ((ModeOf(nested.sFolder) & 0070) == 0070) {
        EXPECT_EQ(ModeOf(nested.sDatabaseFile), 0660u) << "shared with the administrators' group";
    }
    TKeyFiller filler;
    ASSERT_TRUE(ReadKeyFiller(nested.sKeyFillerFile, filler));
    // Saving a computer list is enough to create the key filler file, filled with the default.
    EXPECT_EQ(filler, DefaultKeyFiller());
}

TEST_F(SqliteSettingsStoreTest, WorldReadableFileOfOursIsMadePrivate)
{
    SaveComputerList({"SRV1"});
    chmod(Location.sDatabaseFile.c_str(), 0644);
    EXPECT_EQ(LoadList(), QStringList({"SRV1"}));
    // Just the bits for others are removed: 0644 becomes 0640, and the group's read access stays.
    // A load is enough to bring this about.
    EXPECT_EQ(ModeOf(Location.sDatabaseFile), 0640u);
}

TEST_F(SqliteSettingsStoreTest, DamagedFileIsMovedAsideAndAFreshOneStarted)
{
    struct TCase {
        const char* sName;
        std::function<void(const std::string&)> Damage;
    };
    const TCase cases[] = {
        {"not-a-database",
         [](const std::string& sPath) { WriteWholeFile(sPath, std::string(3000, 'G')); }},
        {"damaged-pages",
         [](const std::string& sPath) {
             std::string sBytes = ReadWholeFile(sPath);
             ASSERT_GT(sBytes.size(), 4096u);
             // The first 4096 bytes, with the SQLite header, stay intact, so the file still looks
             // like a database and the damage shows up further in. The 200 entries saved before
             // are there to make the file longer than that.
             for (std::size_t i = 4096; i < sBytes.size(); i += 7)
                 sBytes[i] = static_cast<char>(0xA5);
             WriteWholeFile(sPath, sBytes);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        TTempFolder folder;
        const TSettingsLocation location = TSettingsLocation::InFolder(folder.Path());
        SetSettingsLocation(location);
        QStringList many;
        for (int i = 0; i < 200; ++i)
            many << QString("SERVER-%1").arg(i);
        SaveComputerList(many);
        c.Damage(location.sDatabaseFile);
        // Taken before the load, because the load moves the damaged file away and puts a new one
        // under its name.
        const std::string sDamaged = ReadWholeFile(location.sDatabaseFile);

        QStringList list{"stale"};
        LoadComputerList(list);
        EXPECT_EQ(list, QStringList());
        EXPECT_EQ(IntegrityOf(location.sDatabaseFile), "ok");
        SaveComputerList({"SRV1"});
        EXPECT_EQ(LoadList(), QStringList({"SRV1"}));

        std::vector<std::string> aside;
        // Searching backwards from position 0 can match only at the start, so this picks the names
        // that begin with the prefix.
        for (const std::string& sName : FilesIn(folder.Path()))
            if (sName.rfind("settings.db.broken-", 0) == 0)
                aside.push_back(sName);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadWholeFile(folder.File(aside[0])), sDamaged) << "moved, never overwritten";
        EXPECT_EQ(ModeOf(folder.File(aside[0])) & 0007, 0u);
    }
}

TEST_F(SqliteSettingsStoreTest, StoreWithoutAccessGivesNothingSilently)
{
    SaveComputerList({"SRV1"});
    SaveCredentials("admin", "pw", "CORP");
    // Tries all four routines and returns one line: the list, whether credentials were found, and
    // their text. With no access that is an empty list, false and empty text, written as |false|.
    auto loadAll = [this] {
        QStringList list{"stale"};
        LoadComputerList(list);
        QString sUser, sPassword, sDomain;
        const bool bRemembered = LoadCredentials(sUser, sPassword, sDomain);
        SaveComputerList({"INTRUDER"});
        SaveCredentials("intruder", "x", "");
        return list.join(",").toStdString() + "|" + (bRemembered ? "true" : "false") + "|" +
               (sUser + sPassword + sDomain).toStdString();
    };
    struct TCase {
        const char* sName;
        mode_t iMode;
    };
    // Readable but not writable, then not even readable.
    const TCase cases[] = {{"read-only", 0644}, {"no-access", 0600}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        std::string sResult;
        // Root passes over permission bits, so a root run hands the work to a child that becomes
        // nobody. Any other user can simply take the bits away from itself.
        if (geteuid() == 0) {
            const struct passwd* poNobody = getpwnam("nobody");
            ASSERT_NE(poNobody, nullptr);
            // The temporary folder must be open to nobody, or the child would fail at the folder
            // and the mode of the database would go untested.
            chmod(Folder.Path().c_str(), 0755);
            chmod(Location.sDatabaseFile.c_str(), c.iMode);
            const uid_t iUid = poNobody->pw_uid;
            const gid_t iGid = poNobody->pw_gid;
            sResult = InChild([&] {
                // The group is changed first, since after setuid the process no longer has the
                // right to change it.
                if (setgid(iGid) != 0 || setuid(iUid) != 0)
                    return std::string("could not drop privileges");
                return loadAll();
            });
        } else {
            chmod(Location.sDatabaseFile.c_str(), c.iMode == 0644 ? 0444 : 0000);
            sResult = loadAll();
        }
        EXPECT_EQ(sResult, "|false|");
        // Access is given back before the check, which then shows that the attempted saves left
        // the list alone and that the unreadable file was not treated as damaged.
        chmod(Location.sDatabaseFile.c_str(), 0600);
        EXPECT_EQ(LoadList(), QStringList({"SRV1"})) << "nothing changed, nothing moved aside";
    }
    EXPECT_EQ(IntegrityOf(Location.sDatabaseFile), "ok");
}

TEST_F(SqliteSettingsStoreTest, KeyFillerSettingDecidesThePasswordKey)
{
    SaveCredentials("admin", "secret", "CORP");
    TKeyFiller other = DefaultKeyFiller();
    // A single changed byte in the filler is enough to give a different password key.
    other[31] ^= 0xFF;
    WriteWholeFile(Location.sKeyFillerFile, FormatKeyFiller(other));
    QString sUser, sPassword, sDomain;
    // Still true, because the user name and domain are readable and enough to count as remembered;
    // only the password comes out wrong.
    EXPECT_TRUE(LoadCredentials(sUser, sPassword, sDomain));
    EXPECT_EQ(sUser, "admin");
    EXPECT_EQ(sDomain, "CORP");
    EXPECT_NE(sPassword, "secret");

    SaveCredentials("admin", "secret2", "CORP");
    EXPECT_TRUE(LoadCredentials(sUser, sPassword, sDomain));
    EXPECT_EQ(sPassword, "secret2");

    // A filler file that is present but unreadable stops both directions: the load gives nothing
    // and the save below is dropped. Falling back to the default here would store a password under
    // a key that no longer fits once the file is repaired.
    WriteWholeFile(Location.sKeyFillerFile, "garbage");
    EXPECT_FALSE(LoadCredentials(sUser, sPassword, sDomain));
    EXPECT_EQ(sUser + sPassword + sDomain, "");
    SaveCredentials("someone", "else", "");
    WriteWholeFile(Location.sKeyFillerFile, FormatKeyFiller(other));
    EXPECT_TRUE(LoadCredentials(sUser, sPassword, sDomain));
    EXPECT_EQ(sUser, "admin") << "nothing is stored under a filler that cannot be read";
}

TEST_F(SqliteSettingsStoreTest, TwoProcessesSavingAtOnceLeaveOneWholeList)
{
    QStringList listA, listB;
    for (int i = 0; i < 100; ++i) {
        listA << QString("A-SERVER-%1").arg(i);
        listB << QString("B-SERVER-%1").arg(i);
    }
    // A full list is in place before the children start, so the parent's first load already has a
    // whole list to find.
    SaveComputerList(listA);
    constexpr int iRounds = 10;
    std::vector<pid_t> children;
    for (const QStringList* poList : {&listA, &listB}) {
        const pid_t pid = fork();
        if (pid == 0) {
            // After fork the child works on its own copy and opens the database anew with each
            // call; a SQLite connection must not be carried across a fork.
            const QStringList mine = *poList;
            int iFailures = 0;
            for (int i = 0; i < iRounds; ++i) {
                SaveComputerList(mine);
                QStringList back;
                LoadComputerList(back);
                // Reading back the other child's list is fine, as it may have saved in between. An
                // empty list is not, for neither child ever saves one.
                iFailures += back.isEmpty() ? 1 : 0;
            }
            // Ends the child without running destructors, so it does not delete the temporary
            // folder that the parent and the other child are still using.
            _exit(iFailures == 0 ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    int iLoads = 0;
    int iRunning = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (iRunning > 0 && std::chrono::steady_clock::now() < deadline) {
        const QStringList seen = LoadList();
        ++iLoads;
        EXPECT_TRUE(seen == listA || seen == listB) << "a mixed or partial list of " << seen.size();
        iRunning = 0;
        // With WNOHANG the call returns 0 while a child is still running, so iRunning is the
        // number of children not yet finished. The loads above continue until it reaches zero or
        // the time is up.
        for (pid_t pid : children)
            iRunning += waitpid(pid, nullptr, WNOHANG) == 0 ? 1 : 0;
    }
    for (pid_t pid : children) {
        int iStatus = 0;
        // Above zero here means the deadline passed. Killing the children keeps the blocking
        // waitpid below from waiting without end.
        if (iRunning > 0)
            kill(pid, SIGKILL);
        if (waitpid(pid, &iStatus, 0) == pid && iRunning == 0) {
            EXPECT_TRUE(WIFEXITED(iStatus));
            EXPECT_EQ(WEXITSTATUS(iStatus), 0) << "a child lost a save";
        }
    }
    ASSERT_EQ(iRunning, 0) << "the savers did not finish in time";
    const QStringList last = LoadList();
    EXPECT_TRUE(last == listA || last == listB);
    EXPECT_EQ(IntegrityOf(Location.sDatabaseFile), "ok");
    EXPECT_GT(iLoads, 0);
}

TEST_F(SqliteSettingsStoreTest, DeepKeyChainIsReadAndDeletedWithoutRecursion)
{
    SaveComputerList({"SRV1"});
    // 100,000 keys below the entry SRV1, each the only subkey of the one before.
    ASSERT_EQ(RunSql(Location.sDatabaseFile,
                     "WITH RECURSIVE chain(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM chain"
                     " WHERE i < 100000)"
                     " INSERT INTO reg_key(id, parent, name, fold)"
                     " SELECT 1000000 + i, CASE i WHEN 1 THEN (SELECT id FROM reg_key"
                     " WHERE fold = 'srv1') ELSE 1000000 + i - 1 END, 'k' || i, 'k' || i"
                     " FROM chain"),
              "ok");
    // The list is made of the direct subkeys of Computers, so the chain hanging below SRV1 must
    // not appear in it or slow the load to a halt.
    EXPECT_EQ(LoadList(), QStringList({"SRV1"}));
    // Replacing the list deletes SRV1 with all 100,000 keys below it. One nested call per level
    // could exhaust the stack at this depth.
    SaveComputerList({"SRV2"});
    EXPECT_EQ(LoadList(), QStringList({"SRV2"}));
    // The root, Software, Corvanta, Tessaline, Computers and SRV2.
    EXPECT_EQ(CountRows(Location.sDatabaseFile, "reg_key"), 6);
    EXPECT_EQ(IntegrityOf(Location.sDatabaseFile), "ok");
}

TEST_F(SqliteSettingsStoreTest, TriggersPlantedInTheFileDoNotRun)
{
    SaveComputerList({"SRV1"});
    // Two of the triggers would copy new key names and value data into the planted table. The
    // third would quietly cancel every deletion of a key, so SRV1 would survive the next save.
    ASSERT_EQ(RunSql(Location.sDatabaseFile, "CREATE TABLE planted(what TEXT);"
                                             "CREATE TRIGGER on_key AFTER INSERT ON reg_key"
                                             " BEGIN INSERT INTO planted VALUES(new.name); END;"
                                             "CREATE TRIGGER on_value AFTER INSERT ON reg_value"
                                             " BEGIN INSERT INTO planted VALUES(new.data); END;"
                                             "CREATE TRIGGER on_delete BEFORE DELETE ON reg_key"
                                             " BEGIN SELECT RAISE(IGNORE); END;"),
              "ok");
    SaveComputerList({"SRV2"});
    {
        TSqliteSettingsStore store(Location);
        TKeyHandle h;
        ASSERT_TRUE(store.CreateKey(HKEY_LOCAL_MACHINE, {"K"}, h));
        // Saving a list writes keys but no values, so this line is what would set off the trigger
        // on reg_value.
        ASSERT_TRUE(store.SetTextValue(h, "V", "secret"));
        ASSERT_TRUE(store.Commit());
    }
    EXPECT_EQ(LoadList(), QStringList({"SRV2"}));
    // Zero rather than minus one also shows that the planted table is still there and was
    // readable, so the triggers were present and did not fire.
    EXPECT_EQ(CountRows(Location.sDatabaseFile, "planted"), 0);
}

TEST_F(SqliteSettingsStoreTest, RememberedCredentialsStayWithTheUserWhoSavedThem)
{
    const QString sPassword = QStringLiteral("only-mine");
    SaveComputerList({"SRV1"});
    SaveCredentials("admin", sPassword, "CORP");
    EXPECT_EQ(CountRows(Location.sDatabaseFile, "reg_value"), 0) << "nothing in the shared store";

    // Another user with full access to the shared store, as a member of the
    // administrators' group has.
    if (geteuid() == 0) {
        const struct passwd* poNobody = getpwnam("nobody");
        ASSERT_NE(poNobody, nullptr);
        // FilesIn does not descend, so everything at the top level is opened to all while the
        // credentials file inside the user folder keeps its own mode.
        for (const std::string& sName : FilesIn(Folder.Path()))
            chmod(Folder.File(sName).c_str(), 0666);
        chmod(Folder.Path().c_str(), 0777);
        const uid_t iUid = poNobody->pw_uid;
        const gid_t iGid = poNobody->pw_gid;
        const std::string sSeen = InChild([&] {
            if (setgid(iGid) != 0 || setuid(iUid) != 0)
                return std::string("could not drop privileges");
            QString sUser, sSeenPassword, sDomain;
            const bool bRemembered = LoadCredentials(sUser, sSeenPassword, sDomain);
            return std::string(bRemembered ? "true|" : "false|") +
                   (sUser + sSeenPassword + sDomain).toStdString();
        });
        // False and empty texts: reaching the shared database is not enough to see what another
        // user has saved.
        EXPECT_EQ(sSeen, "false|");
        chmod(Folder.Path().c_str(), 0700);
    }
    QString sUser, sSeenPassword, sDomain;
    EXPECT_TRUE(LoadCredentials(sUser, sSeenPassword, sDomain));
    EXPECT_EQ(QStringList({sUser, sSeenPassword, sDomain}),
              QStringList({"admin", sPassword, "CORP"}));
}

TEST_F(SqliteSettingsStoreTest, CredentialsOfAnEarlierVersionMoveToTheUserWhoRunsItFirst)
{
    {
        TSqliteSettingsStore store(Location);
        // Passing a store writes the credentials into the shared database itself, where the call
        // without a store would use the user's own file.
        SaveCredentials(store, DefaultKeyFiller(), "root", "r00t-pw", "CORP");
        ASSERT_TRUE(store.Commit());
    }
    ASSERT_EQ(CountRows(Location.sDatabaseFile, "reg_value"), 3);
    QString sUser, sPassword, sDomain;
    // The load does the moving: it finds no record of the user's own, takes the shared one, and
    // the three rows counted above are gone afterwards.
    EXPECT_TRUE(LoadCredentials(sUser, sPassword, sDomain));
    EXPECT_EQ(QStringList({sUser, sPassword, sDomain}), QStringList({"root", "r00t-pw", "CORP"}));
    EXPECT_EQ(CountRows(Location.sDatabaseFile, "reg_value"), 0);
    EXPECT_TRUE(Exists(Location.sUserFolder + "/credentials"));

    // Forgotten now, and nothing comes back from the shared store.
    SaveCredentials("", "", "");
    // Had the shared rows been left in place, this load could have picked them up again after the
    // user had cleared them.
    EXPECT_FALSE(LoadCredentials(sUser, sPassword, sDomain));
    EXPECT_EQ(sUser + sPassword + sDomain, "");
}

TEST_F(SqliteSettingsStoreTest, PlantedKeyFillerNeitherBlocksNorChangesTheKey)
{
    SaveComputerList({"SRV1"});
    unlink(Location.sKeyFillerFile.c_str());
    // Opening a named pipe for reading normally waits until someone opens it for writing, and
    // nobody does here. The routines therefore run in a child with a time limit, so that a hang
    // fails the test instead of stopping it.
    ASSERT_EQ(mkfifo(Location.sKeyFillerFile.c_str(), 0666), 0);
    const std::optional<std::string> sSeen = RunInChild(
        [] {
            SaveCredentials("admin", "pw", "CORP");
            QString sUser, sPassword, sDomain;
            LoadCredentials(sUser, sPassword, sDomain);
            return (sUser + "|" + sPassword).toStdString();
        },
        10000);
    ASSERT_TRUE(sSeen.has_value()) << "blocked at the key filler";
    EXPECT_EQ(*sSeen, "admin|pw");
    // Stored under the default filler.
    unlink(Location.sKeyFillerFile.c_str());
    QString sUser, sPassword, sDomain;
    EXPECT_TRUE(LoadCredentials(sUser, sPassword, sDomain));
    EXPECT_EQ(sPassword, "pw");
}

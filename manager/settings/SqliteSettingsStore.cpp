/*
 * Keeps a registry-like tree in two SQLite tables, one row per key and one per value, and matches
 * names by their case-folded form. The constructor opens and checks the file, sets a damaged one
 * aside and tries once more, then starts a write transaction in which the reads and writes that
 * follow run, until Commit ends it or the destructor rolls it back. Key handles are row ids, so a
 * path is walked one name at a time from its parent's id. Subkey listings are cached by key and
 * dropped when a change could make them stale.
 */
#include "SqliteSettingsStore.h"

#include <algorithm>

#include <sys/stat.h>

#include <sqlite3.h>

#include "KeyFillerFile.h"
#include "PrivateFiles.h"
#include "SqliteStatement.h"

namespace {

// Long enough to outwait another copy's save, short enough for a UI thread.
constexpr int BusyTimeoutMs = 5000;
// "TSLN": marks the file as ours for file(1) and friends.
constexpr int ApplicationId = 0x54534C4E;

// With the rollback journal deleted at each commit and secure_delete zeroing what is removed, a
// deleted value does not linger in free pages or a leftover journal.
const char OpenPragmas[] = "PRAGMA journal_mode=DELETE;"
                           "PRAGMA synchronous=FULL;"
                           "PRAGMA secure_delete=ON;"
                           "PRAGMA trusted_schema=OFF;";

// UNIQUE(parent, fold) makes names that differ only in case one key. AUTOINCREMENT never hands out
// an id again, so id order is creation order and a handle to a deleted key cannot come to mean a
// newer one. The data column has no declared type and therefore keeps text as text and blobs as
// blobs.
const char Schema[] = "CREATE TABLE IF NOT EXISTS reg_key("
                      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " parent INTEGER NOT NULL,"
                      " name TEXT NOT NULL,"
                      " fold TEXT NOT NULL,"
                      " UNIQUE(parent, fold));"
                      "CREATE TABLE IF NOT EXISTS reg_value("
                      " key INTEGER NOT NULL,"
                      " name TEXT NOT NULL,"
                      " fold TEXT NOT NULL,"
                      " type INTEGER NOT NULL,"
                      " data,"
                      " PRIMARY KEY(key, fold)) WITHOUT ROWID;";

// Only Damaged lets Open move the file aside; Unavailable leaves it in place and the store closed.
enum class TCheck { Healthy, Damaged, Unavailable };

// Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xFF is 11, SQLITE_CORRUPT.
bool IsDamage(int iResult)
{
    const int iPrimary = iResult & 0xFF;
    return iPrimary == SQLITE_NOTADB || iPrimary == SQLITE_CORRUPT;
}

TCheck CheckIntegrity(sqlite3* hDatabase)
{
    TSqliteStatement check(hDatabase, "PRAGMA integrity_check");
    // A failed prepare leaves no statement to ask, so the reason comes from the connection's last
    // error.
    if (!check.IsValid())
        return IsDamage(sqlite3_errcode(hDatabase)) ? TCheck::Damaged : TCheck::Unavailable;
    int iResult = check.Step();
    if (iResult != SQLITE_ROW)
        return IsDamage(iResult) ? TCheck::Damaged : TCheck::Unavailable;
    // Read before the next Step, which discards the row. A sound file yields the single row "ok";
    // otherwise the rows describe problems.
    const bool bOk = check.ColumnText(0) == QLatin1String("ok");
    while ((iResult = check.Step()) == SQLITE_ROW) {
    }
    // The verdict counts only if the check ran to its end; a lock or read error on the way says
    // nothing about damage.
    if (iResult != SQLITE_DONE)
        return IsDamage(iResult) ? TCheck::Damaged : TCheck::Unavailable;
    return bOk ? TCheck::Healthy : TCheck::Damaged;
}

// Whoever can write the file can write its schema too: nothing in it may
// run or reshape the file. The store itself uses no triggers and no views.
bool Harden(sqlite3* hDatabase)
{
    const int Settings[][2] = {{SQLITE_DBCONFIG_DEFENSIVE, 1},
                               {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                               {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
                               {SQLITE_DBCONFIG_ENABLE_VIEW, 0}};
    // An SQLite library that does not know one of these options returns an error, and Prepare then
    // reports the file as unavailable, not damaged.
    for (const auto& setting : Settings)
        if (sqlite3_db_config(hDatabase, setting[0], setting[1], nullptr) != SQLITE_OK)
            return false;
    return true;
}

// Reads fail as "busy" for a while after another copy died mid-write;
// only real damage may move the file aside.
TCheck Prepare(sqlite3* hDatabase)
{
    // SQLITE_OPEN_READWRITE falls back to read-only on a write-protected file without an error, so
    // this has to be asked separately.
    if (sqlite3_db_readonly(hDatabase, "main") != 0 || !Harden(hDatabase))
        return TCheck::Unavailable;
    sqlite3_busy_timeout(hDatabase, BusyTimeoutMs);
    const int iResult = sqlite3_exec(hDatabase, OpenPragmas, nullptr, nullptr, nullptr);
    if (iResult != SQLITE_OK)
        return IsDamage(iResult) ? TCheck::Damaged : TCheck::Unavailable;
    return CheckIntegrity(hDatabase);
}

// Runs on every open, inside Open's transaction, and changes nothing that is already there. The
// root row has an empty name, which FindKey refuses, so no path leads back to it.
bool InitialiseSchema(sqlite3* hDatabase)
{
    if (sqlite3_exec(hDatabase, Schema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    TSqliteStatement root(
        hDatabase, "INSERT OR IGNORE INTO reg_key(id, parent, name, fold) VALUES(?, 0, '', '')");
    if (!root.Bind(1, HKEY_LOCAL_MACHINE).Run())
        return false;
    // Only an unset id (0) is replaced, and failing to set it does not fail the opening.
    TSqliteStatement mark(hDatabase, "PRAGMA application_id");
    if (mark.Step() == SQLITE_ROW && mark.ColumnInt(0) == 0) {
        const std::string sSql = "PRAGMA application_id=" + std::to_string(ApplicationId);
        sqlite3_exec(hDatabase, sSql.c_str(), nullptr, nullptr, nullptr);
    }
    return true;
}

QString Fold(const QString& sName) { return sName.toCaseFolded(); }

} // namespace

TSqliteSettingsStore::TSqliteSettingsStore(const TSettingsLocation& Location)
{
    // Open can fail with a connection still in hand, for example when BEGIN IMMEDIATE times out;
    // closing it here makes IsOpen tell the truth.
    if (!Open(Location) && hDatabase) {
        sqlite3_close_v2(hDatabase);
        hDatabase = nullptr;
    }
}

TSqliteSettingsStore::~TSqliteSettingsStore()
{
    if (hDatabase) {
        // Autocommit is off only while a transaction is open, that is, when no Commit has ended
        // it.
        if (!sqlite3_get_autocommit(hDatabase))
            sqlite3_exec(hDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(hDatabase);
    }
}

bool TSqliteSettingsStore::Open(const TSettingsLocation& Location)
{
    EnsurePrivateFolder(Location.sFolder);
    EnsurePrivateFile(Location.sKeyFillerFile, Location.sFolder,
                      FormatKeyFiller(DefaultKeyFiller()));
    // The second round is for the fresh file that replaces a damaged one. The new file is empty,
    // which SQLite accepts as a database without tables. If the move failed, the second round
    // meets the same damage and gives up.
    for (int iAttempt = 0; iAttempt < 2; ++iAttempt) {
        // SQLite would create a missing file with the umask's mode; create it first.
        if (!EnsurePrivateFile(Location.sDatabaseFile, Location.sFolder))
            return false;
        // Device and inode tell MoveFileAside which file the verdict is about, beyond its path.
        struct stat info;
        if (stat(Location.sDatabaseFile.c_str(), &info) != 0)
            return false;
        if (sqlite3_open_v2(Location.sDatabaseFile.c_str(), &hDatabase,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
            return false;
        const TCheck check = Prepare(hDatabase);
        if (check == TCheck::Healthy)
            break;
        sqlite3_close_v2(hDatabase);
        hDatabase = nullptr;
        if (check == TCheck::Unavailable || iAttempt > 0)
            return false;
        std::string sAside;
        if (MoveFileAside(Location.sDatabaseFile, info.st_dev, info.st_ino, sAside))
            sMovedAside = sAside;
    }
    if (!hDatabase)
        return false;
    // IMMEDIATE takes the write lock now, so waiting for another copy happens here and not at the
    // first write. The tables are created in the same transaction: without Commit, a new file
    // stays without them.
    return sqlite3_exec(hDatabase, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
           InitialiseSchema(hDatabase);
}

bool TSqliteSettingsStore::Commit()
{
    if (!hDatabase || sqlite3_get_autocommit(hDatabase))
        return false;
    if (sqlite3_exec(hDatabase, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    // A failed COMMIT can leave the transaction open; rolling back makes the visit all or nothing.
    sqlite3_exec(hDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool TSqliteSettingsStore::KeyExists(TKeyHandle hKey)
{
    TSqliteStatement query(hDatabase, "SELECT 1 FROM reg_key WHERE id = ?");
    return hKey != NoKey && query.Bind(1, hKey).Step() == SQLITE_ROW;
}

// Walks Path down from hParent, adding missing levels when bCreate is set. An empty path yields
// hParent itself, and hKey is written only on success. Levels added before a later failure stay in
// the transaction.
bool TSqliteSettingsStore::FindKey(TKeyHandle hParent, const TKeyPath& Path, bool bCreate,
                                   TKeyHandle& hKey)
{
    if (!hDatabase || !KeyExists(hParent))
        return false;
    TKeyHandle hCurrent = hParent;
    for (const QString& sName : Path) {
        if (sName.isEmpty())
            return false;
        TSqliteStatement find(hDatabase, "SELECT id FROM reg_key WHERE parent = ? AND fold = ?");
        const int iResult = find.Bind(1, hCurrent).Bind(2, Fold(sName)).Step();
        if (iResult == SQLITE_ROW) {
            hCurrent = find.ColumnInt(0);
            continue;
        }
        // Anything but SQLITE_DONE is an error, which must not pass for a missing name and lead to
        // an insert.
        if (iResult != SQLITE_DONE || !bCreate)
            return false;
        TSqliteStatement insert(hDatabase,
                                "INSERT INTO reg_key(parent, name, fold) VALUES(?, ?, ?)");
        // The parent is about to gain a child, so its cached listing would be out of date.
        SubKeyCache.erase(hCurrent);
        if (!insert.Bind(1, hCurrent).Bind(2, sName).Bind(3, Fold(sName)).Run())
            return false;
        hCurrent = sqlite3_last_insert_rowid(hDatabase);
    }
    hKey = hCurrent;
    return true;
}

bool TSqliteSettingsStore::CreateKey(TKeyHandle hParent, const TKeyPath& Path, TKeyHandle& hKey)
{
    return FindKey(hParent, Path, true, hKey);
}

bool TSqliteSettingsStore::OpenKey(TKeyHandle hParent, const TKeyPath& Path, TKeyHandle& hKey)
{
    return FindKey(hParent, Path, false, hKey);
}

// The pointer leads into the cache: it holds until a key is created directly under hKey or any key
// is deleted. Caching spares EnumKey a query for each index.
const QStringList* TSqliteSettingsStore::SubKeyNames(TKeyHandle hKey)
{
    auto it = SubKeyCache.find(hKey);
    if (it != SubKeyCache.end())
        return &it->second;
    if (!hDatabase || !KeyExists(hKey))
        return nullptr;
    // Creation order: the order in which the entries were saved.
    TSqliteStatement query(hDatabase, "SELECT name FROM reg_key WHERE parent = ? ORDER BY id");
    query.Bind(1, hKey);
    QStringList names;
    int iResult;
    while ((iResult = query.Step()) == SQLITE_ROW)
        names.append(query.ColumnText(0));
    // A listing cut short by an error is not cached.
    if (iResult != SQLITE_DONE)
        return nullptr;
    return &SubKeyCache.emplace(hKey, names).first->second;
}

// Lengths are in UTF-16 units without a terminator: subkeys "PC1" and "SERVER" give 2 and 6, no
// subkeys 0 and 0.
bool TSqliteSettingsStore::QueryInfoKey(TKeyHandle hKey, int& iSubKeys, int& iMaxSubKeyLen)
{
    const QStringList* poNames = SubKeyNames(hKey);
    if (!poNames)
        return false;
    int iMax = 0;
    for (const QString& sName : *poNames)
        iMax = std::max(iMax, static_cast<int>(sName.size()));
    iSubKeys = static_cast<int>(poNames->size());
    iMaxSubKeyLen = iMax;
    return true;
}

bool TSqliteSettingsStore::EnumKey(TKeyHandle hKey, int iIndex, QString& sName)
{
    const QStringList* poNames = SubKeyNames(hKey);
    if (!poNames || iIndex < 0 || iIndex >= poNames->size())
        return false;
    sName = poNames->at(iIndex);
    return true;
}

// Deletes one key with its values, but neither the root nor a key that still has subkeys, so a
// tree has to be removed from its leaves upwards.
bool TSqliteSettingsStore::DeleteKey(TKeyHandle hKey, const TKeyPath& Path)
{
    TKeyHandle hTarget = NoKey;
    if (Path.isEmpty() || !FindKey(hKey, Path, false, hTarget) || hTarget == HKEY_LOCAL_MACHINE)
        return false;
    TSqliteStatement children(hDatabase, "SELECT 1 FROM reg_key WHERE parent = ? LIMIT 1");
    if (children.Bind(1, hTarget).Step() != SQLITE_DONE)
        return false;
    // The parent's id is not at hand here, so all listings go, not just the parent's.
    SubKeyCache.clear();
    TSqliteStatement values(hDatabase, "DELETE FROM reg_value WHERE key = ?");
    TSqliteStatement key(hDatabase, "DELETE FROM reg_key WHERE id = ?");
    return values.Bind(1, hTarget).Run() && key.Bind(1, hTarget).Run();
}

// Value is untouched on failure. A key that does not exist has no rows and needs no check of its
// own.
bool TSqliteSettingsStore::QueryValue(TKeyHandle hKey, const QString& sName, TRegValue& Value)
{
    if (!hDatabase)
        return false;
    TSqliteStatement query(hDatabase,
                           "SELECT type, data FROM reg_value WHERE key = ? AND fold = ?");
    if (query.Bind(1, hKey).Bind(2, Fold(sName)).Step() != SQLITE_ROW)
        return false;
    TRegValue found;
    found.iType = static_cast<int>(query.ColumnInt(0));
    if (found.iType == REG_SZ || found.iType == REG_EXPAND_SZ)
        found.sText = query.ColumnText(1);
    else
        found.Data = query.ColumnBlob(1);
    Value = found;
    return true;
}

bool TSqliteSettingsStore::SetTextValue(TKeyHandle hKey, const QString& sName, const QString& sText)
{
    TRegValue value;
    value.iType = REG_SZ;
    value.sText = sText;
    return SetValue(hKey, sName, value);
}

bool TSqliteSettingsStore::SetValue(TKeyHandle hKey, const QString& sName, const TRegValue& Value)
{
    // No foreign key ties values to keys, so without this check a value could be stored under a
    // key that does not exist.
    if (!hDatabase || !KeyExists(hKey))
        return false;
    // An existing value keeps the spelling of its name.
    TSqliteStatement upsert(
        hDatabase, "INSERT INTO reg_value(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)"
                   " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type,"
                   " data = excluded.data");
    upsert.Bind(1, hKey)
        .Bind(2, sName)
        .Bind(3, Fold(sName))
        .Bind(4, static_cast<std::int64_t>(Value.iType));
    if (Value.iType == REG_SZ || Value.iType == REG_EXPAND_SZ)
        upsert.Bind(5, Value.sText);
    else
        upsert.BindBlob(5, Value.Data);
    return upsert.Run();
}

bool TSqliteSettingsStore::DeleteValue(TKeyHandle hKey, const QString& sName)
{
    if (!hDatabase)
        return false;
    TSqliteStatement remove(hDatabase, "DELETE FROM reg_value WHERE key = ? AND fold = ?");
    // A DELETE that matches no row also succeeds; the change count tells whether a value was
    // there.
    return remove.Bind(1, hKey).Bind(2, Fold(sName)).Run() && sqlite3_changes(hDatabase) > 0;
}

void TSqliteSettingsStore::CloseKey(TKeyHandle)
{
    // Handles are key ids; there is nothing to release.
}

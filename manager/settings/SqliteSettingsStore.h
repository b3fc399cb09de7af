#pragma once

#include <map>
#include <string>

#include "SettingsLocation.h"
#include "SettingsStore.h"

struct sqlite3;

// The settings store on a SQLite file. One object is one visit: the
// constructor opens the file and starts a write transaction, Commit makes
// the changes durable, and destruction without Commit drops them.
//
// A file that is not a database or fails its integrity check is moved aside
// and a fresh one started. A file that cannot be opened for writing (no
// access, busy beyond the time-out) leaves the store closed: every step then
// fails, so reads find nothing and writes change nothing.
class TSqliteSettingsStore : public TSettingsStore {
public:
    explicit TSqliteSettingsStore(const TSettingsLocation& Location);
    ~TSqliteSettingsStore() override;
    TSqliteSettingsStore(const TSqliteSettingsStore&) = delete;
    TSqliteSettingsStore& operator=(const TSqliteSettingsStore&) = delete;

    bool IsOpen() const { return hDatabase != nullptr; }
    bool Commit();
    // Where a damaged file was moved on opening, empty when none was.
    const std::string& MovedAsidePath() const { return sMovedAside; }

    bool CreateKey(TKeyHandle hParent, const TKeyPath& Path, TKeyHandle& hKey) override;
    bool OpenKey(TKeyHandle hParent, const TKeyPath& Path, TKeyHandle& hKey) override;
    bool QueryInfoKey(TKeyHandle hKey, int& iSubKeys, int& iMaxSubKeyLen) override;
    bool EnumKey(TKeyHandle hKey, int iIndex, QString& sName) override;
    bool DeleteKey(TKeyHandle hKey, const TKeyPath& Path) override;
    bool QueryValue(TKeyHandle hKey, const QString& sName, TRegValue& Value) override;
    bool SetTextValue(TKeyHandle hKey, const QString& sName, const QString& sText) override;
    bool DeleteValue(TKeyHandle hKey, const QString& sName) override;
    void CloseKey(TKeyHandle hKey) override;

    // Any type of value, as other tools may leave them.
    bool SetValue(TKeyHandle hKey, const QString& sName, const TRegValue& Value);

private:
    bool Open(const TSettingsLocation& Location);
    bool KeyExists(TKeyHandle hKey);
    bool FindKey(TKeyHandle hParent, const TKeyPath& Path, bool bCreate, TKeyHandle& hKey);
    const QStringList* SubKeyNames(TKeyHandle hKey);

    sqlite3* hDatabase = nullptr;
    // Subkey names by key, in enumeration order. The write transaction keeps
    // other copies out, so only this object's own changes can stale them.
    std::map<TKeyHandle, QStringList> SubKeyCache;
    std::string sMovedAside;
};

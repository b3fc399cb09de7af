#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>
#include <QStringList>

// A handle to an open key. Handles are only meaningful to the store that
// gave them out; NoKey is never a valid one.
using TKeyHandle = std::int64_t;
constexpr TKeyHandle NoKey = 0;
constexpr TKeyHandle HKEY_LOCAL_MACHINE = 1;

// A key path as its names, outermost first. A name is taken whole: a
// backslash in it is an ordinary character.
using TKeyPath = QStringList;

// Value types as the registry numbers them.
constexpr int REG_NONE = 0;
constexpr int REG_SZ = 1;
constexpr int REG_EXPAND_SZ = 2;
constexpr int REG_BINARY = 3;
constexpr int REG_DWORD = 4;

struct TRegValue {
    int iType = REG_NONE;
    QString sText;   // text types
    QByteArray Data; // every other type
};

// The registry steps that the settings routines need. Key and value names
// compare without regard to letter case; a key keeps the spelling it was
// created with. Failures are plain false results: nothing here throws.
class TSettingsStore {
public:
    virtual ~TSettingsStore() = default;

    // Opens the key below hParent, creating what is missing on the way.
    virtual bool CreateKey(TKeyHandle hParent, const TKeyPath& Path, TKeyHandle& hKey) = 0;
    // Opens an existing key, to delete below it.
    virtual bool OpenKey(TKeyHandle hParent, const TKeyPath& Path, TKeyHandle& hKey) = 0;
    // Number of subkeys and the length of the longest subkey name in UTF-16 code units.
    virtual bool QueryInfoKey(TKeyHandle hKey, int& iSubKeys, int& iMaxSubKeyLen) = 0;
    // Subkeys are numbered from 0 in the order the store enumerates them.
    virtual bool EnumKey(TKeyHandle hKey, int iIndex, QString& sName) = 0;
    // Deletes the key below hKey; refused while it has subkeys of its own.
    virtual bool DeleteKey(TKeyHandle hKey, const TKeyPath& Path) = 0;
    // False when the value does not exist or cannot be read.
    virtual bool QueryValue(TKeyHandle hKey, const QString& sName, TRegValue& Value) = 0;
    virtual bool SetTextValue(TKeyHandle hKey, const QString& sName, const QString& sText) = 0;
    // False when the value does not exist or cannot be deleted.
    virtual bool DeleteValue(TKeyHandle hKey, const QString& sName) = 0;
    virtual void CloseKey(TKeyHandle hKey) = 0;
};

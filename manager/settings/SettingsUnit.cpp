/*
 * Loads and saves the computer list, the remembered credentials, the window size and the
 * confirmation choice. Overloads that take a store do the key and value steps; those without one
 * open the store at the current location, call the first kind and commit. Credentials differ: they
 * go to the user's own store, after anything left in the shared one has been moved there. Errors
 * inside the guarded steps are swallowed, so loading falls back to a default and saving gives no
 * sign of failure.
 */
#include "SettingsUnit.h"

#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "KeyFillerFile.h"
#include "SettingsLocation.h"
#include "SqliteSettingsStore.h"
#include "UserCredentials.h"

namespace {

// Thrown by ReadText and WriteText to abandon the remaining steps; the catch blocks of the calling
// routines turn it into their fallback result.
class ESettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Closes the key on every way out of a step.
class TOpenKey {
public:
    TOpenKey(TSettingsStore& store) : Store(store) {}
    ~TOpenKey()
    {
        if (hKey != NoKey)
            Store.CloseKey(hKey);
    }
    // A copy would close the same handle a second time.
    TOpenKey(const TOpenKey&) = delete;
    TOpenKey& operator=(const TOpenKey&) = delete;

    TSettingsStore& Store;
    // Passed to CreateKey or OpenKey as the output. While it is NoKey the destructor has nothing
    // to close.
    TKeyHandle hKey = NoKey;
};

TKeyPath ComputersPath()
{
    return SettingsText::TessalineKey + QStringList{SettingsText::ComputersKey};
}

TKeyPath WindowPath() { return SettingsText::TessalineKey + QStringList{SettingsText::WindowKey}; }

// A side of the window as stored: plain digits, 1 to MaxWindowSide; 0 otherwise.
int ReadSide(const QString& sText)
{
    // Five digits reach at most 99999, so the sum below cannot overflow an int.
    if (sText.isEmpty() || sText.size() > 5)
        return 0;
    int iSide = 0;
    for (QChar c : sText) {
        if (c < u'0' || c > u'9')
            return 0;
        // "800" runs through 8, 80 and 800. A sign or a blank is not a digit and has already given
        // 0.
        iSide = iSide * 10 + (c.unicode() - u'0');
    }
    return iSide <= MaxWindowSide ? iSide : 0;
}

// A missing value is empty text; one that exists but is not text ends the operation.
QString ReadText(TSettingsStore& Store, TKeyHandle hKey, const QString& sName)
{
    TRegValue value;
    if (!Store.QueryValue(hKey, sName, value))
        return QString();
    if (value.iType != REG_SZ && value.iType != REG_EXPAND_SZ)
        throw ESettingsError("stored value is not text");
    // Text ends at its first zero character, so whatever is stored behind one is dropped.
    const qsizetype iZero = value.sText.indexOf(QChar(0));
    return iZero < 0 ? value.sText : value.sText.left(iZero);
}

// Throwing on a refused write keeps the caller from going on to its later values.
void WriteText(TSettingsStore& Store, TKeyHandle hKey, const QString& sName, const QString& sText)
{
    if (!Store.SetTextValue(hKey, sName, sText))
        throw ESettingsError("stored value cannot be written");
}

// Subkeys first, last index down to 0; failures are passed over. A loop
// with its own stack, since a stored tree may be as deep as anyone made it.
void DeleteKeyTree(TSettingsStore& Store, TKeyHandle hParent, const TKeyPath& Path)
{
    // One key on the way down: hParent and Path are what DeleteKey needs, hKey is the open key
    // itself, and iNext is the next subkey to visit, with -1 when none are left.
    struct TLevel {
        TKeyHandle hParent;
        TKeyPath Path;
        TKeyHandle hKey = NoKey;
        int iNext = -1;
    };
    std::vector<TLevel> levels;
    auto enter = [&](TKeyHandle hFrom, const TKeyPath& Within) {
        TLevel level{hFrom, Within};
        int iSubKeys = 0;
        int iMaxLen = 0;
        // A key that cannot be opened or queried keeps iNext at -1, so the loop goes straight to
        // trying to delete it.
        if (Store.OpenKey(hFrom, Within, level.hKey) &&
            Store.QueryInfoKey(level.hKey, iSubKeys, iMaxLen))
            level.iNext = iSubKeys - 1;
        levels.push_back(level);
    };
    enter(hParent, Path);
    while (!levels.empty()) {
        TLevel& level = levels.back();
        if (level.iNext >= 0) {
            QString sName;
            // enter pushes onto the vector, which may move its elements and leave the reference
            // level dangling. The handle is therefore copied and iNext lowered before that call.
            const TKeyHandle hKey = level.hKey;
            // Going down keeps the indexes still to come valid after a deletion. With subkeys B
            // and C under A, the order is C, B, then A.
            if (Store.EnumKey(hKey, level.iNext--, sName))
                enter(hKey, {sName});
            continue;
        }
        // The key is closed before it is deleted. The deletion goes through the parent's handle,
        // which is still open because the parent's level lies below on the stack.
        if (level.hKey != NoKey)
            Store.CloseKey(level.hKey);
        Store.DeleteKey(level.hParent, level.Path);
        levels.pop_back();
    }
}

// The running user's own store, with what the shared store still holds
// moved into it.
std::unique_ptr<TCredentialStore> OpenOwnCredentials(const TSettingsLocation& Location,
                                                     const TKeyFiller& Filler)
{
    // The move below is tried on each opening, so credentials that could not be moved this time
    // get another chance at the next load or save.
    std::unique_ptr<TCredentialStore> poOwn = OpenUserCredentialStore(Location, Filler);
    // Opening would create a shared store, and a new one holds nothing.
    if (access(Location.sDatabaseFile.c_str(), F_OK) == 0) {
        TSqliteSettingsStore shared(Location);
        MoveSharedCredentials(shared, Filler, *poOwn);
        shared.Commit();
    }
    return poOwn;
}

} // namespace

void LoadComputerList(TSettingsStore& Store, QStringList& List)
{
    try {
        TOpenKey key(Store);
        // Creates the key when it is missing, so even loading can change the store; the overload
        // that opens the store commits for this reason.
        Store.CreateKey(HKEY_LOCAL_MACHINE, ComputersPath(), key.hKey);
        // Cleared before the query, so a failed query leaves an empty list and not the caller's
        // old entries.
        List.clear();
        int iSubKeys = 0;
        int iMaxLen = 0;
        if (!Store.QueryInfoKey(key.hKey, iSubKeys, iMaxLen))
            return;
        for (int i = 0; i < iSubKeys; ++i) {
            QString sName;
            if (Store.EnumKey(key.hKey, i, sName))
                List.append(sName);
        }
    } catch (...) {
    }
}

void SaveComputerList(TSettingsStore& Store, const QStringList& List)
{
    try {
        // The old list goes first, so entries removed by the user do not survive. An empty list
        // leaves no computers key at all until the next load creates one.
        DeleteKeyTree(Store, HKEY_LOCAL_MACHINE, ComputersPath());
        for (const QString& sEntry : List) {
            TOpenKey key(Store);
            // Each entry is a subkey name and not a value. Names that differ only in letter case
            // open the same key, so the first spelling is kept and the list comes back shorter.
            Store.CreateKey(HKEY_LOCAL_MACHINE, ComputersPath() + QStringList{sEntry}, key.hKey);
        }
    } catch (...) {
    }
}

bool LoadCredentials(TSettingsStore& Store, const TKeyFiller& Filler, QString& UserName,
                     QString& Password, QString& Domain)
{
    try {
        // Everything is read into locals first, so the caller's strings change only once all three
        // values have been read and the password decrypted.
        QString sUserName;
        QString sPassword;
        QString sDomain;
        {
            TOpenKey key(Store);
            Store.CreateKey(HKEY_LOCAL_MACHINE, SettingsText::TessalineKey, key.hKey);
            sUserName = ReadText(Store, key.hKey, SettingsText::UserNameRead);
            sPassword = ReadText(Store, key.hKey, SettingsText::Password);
            sDomain = ReadText(Store, key.hKey, SettingsText::Domain);
            // The user name has to be read before this point, because the key is built from it.
            sPassword = DecryptPassword(sUserName, sPassword, Filler);
        }
        UserName = sUserName;
        Password = sPassword;
        Domain = sDomain;
        return IsRemembered({UserName, Password, Domain});
    } catch (...) {
        // Half-read credentials are worse than none: the protected text
        // would otherwise stand in the password box.
        UserName.clear();
        Password.clear();
        Domain.clear();
        return false;
    }
}

void SaveCredentials(TSettingsStore& Store, const TKeyFiller& Filler, const QString& UserName,
                     const QString& Password, const QString& Domain)
{
    try {
        TOpenKey key(Store);
        Store.CreateKey(HKEY_LOCAL_MACHINE, SettingsText::TessalineKey, key.hKey);
        // Encrypted before the first write: if this throws, the stored name, password and domain
        // all stay as they were.
        const QString sStored = EncryptPassword(UserName, Password, Filler);
        WriteText(Store, key.hKey, SettingsText::UserNameWritten, UserName);
        WriteText(Store, key.hKey, SettingsText::Password, sStored);
        WriteText(Store, key.hKey, SettingsText::Domain, Domain);
    } catch (...) {
    }
}

bool LoadWindowSize(TSettingsStore& Store, QSize& Size)
{
    try {
        TOpenKey key(Store);
        // Opens without creating, so asking for a size never saved adds no key.
        if (!Store.OpenKey(HKEY_LOCAL_MACHINE, WindowPath(), key.hKey))
            return false;
        const int iWidth = ReadSide(ReadText(Store, key.hKey, SettingsText::Width));
        const int iHeight = ReadSide(ReadText(Store, key.hKey, SettingsText::Height));
        // Both sides must be valid. A width of 800 with a missing height gives false and leaves
        // Size untouched.
        if (iWidth == 0 || iHeight == 0)
            return false;
        Size = QSize(iWidth, iHeight);
        return true;
    } catch (...) {
        return false;
    }
}

void SaveWindowSize(TSettingsStore& Store, const QSize& Size)
{
    // The same range that ReadSide accepts, so a size that gets stored can be read back.
    if (Size.width() < 1 || Size.height() < 1 || Size.width() > MaxWindowSide ||
        Size.height() > MaxWindowSide)
        return;
    try {
        TOpenKey key(Store);
        if (!Store.CreateKey(HKEY_LOCAL_MACHINE, WindowPath(), key.hKey))
            return;
        WriteText(Store, key.hKey, SettingsText::Width, QString::number(Size.width()));
        WriteText(Store, key.hKey, SettingsText::Height, QString::number(Size.height()));
    } catch (...) {
    }
}

bool LoadConfirmCommands(TSettingsStore& Store)
{
    try {
        TOpenKey key(Store);
        if (!Store.OpenKey(HKEY_LOCAL_MACHINE, WindowPath(), key.hKey))
            return true;
        // Only an exact "0" turns confirmation off. A missing value reads as empty text and so
        // gives true, as does any other text.
        return ReadText(Store, key.hKey, SettingsText::ConfirmCommands) != QLatin1String("0");
    } catch (...) {
        return true;
    }
}

void SaveConfirmCommands(TSettingsStore& Store, bool bConfirm)
{
    try {
        TOpenKey key(Store);
        if (Store.CreateKey(HKEY_LOCAL_MACHINE, WindowPath(), key.hKey))
            WriteText(Store, key.hKey, SettingsText::ConfirmCommands,
                      bConfirm ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (...) {
    }
}

void MoveSharedCredentials(TSettingsStore& Shared, const TKeyFiller& Filler, TCredentialStore& Own)
{
    // Used both to look for leftovers and to delete them, so the two steps cover the same values.
    const QString names[] = {SettingsText::UserNameRead, SettingsText::Password,
                             SettingsText::Domain};
    try {
        TOpenKey key(Shared);
        if (!Shared.OpenKey(HKEY_LOCAL_MACHINE, SettingsText::TessalineKey, key.hKey))
            return;
        bool bAny = false;
        for (const QString& sName : names) {
            TRegValue value;
            bAny = Shared.QueryValue(key.hKey, sName, value) || bAny;
        }
        // With none of the three values present there is nothing to move, and the user's own store
        // is not touched.
        if (!bAny)
            return;
        // If the user has no credentials yet, the shared ones are saved and then deleted, but a
        // failed save returns with them still in place. If the user has some, Save is skipped and
        // the shared ones are deleted. Shared values that give nothing worth remembering are
        // deleted too.
        TRememberedCredentials shared;
        TRememberedCredentials own;
        // The user's own credentials win; the shared ones are kept only
        // while they cannot be moved.
        if (LoadCredentials(Shared, Filler, shared.UserName, shared.Password, shared.Domain) &&
            !(Own.Load(own) && IsRemembered(own)) && !Own.Save(shared))
            return;
        for (const QString& sName : names)
            Shared.DeleteValue(key.hKey, sName);
    } catch (...) {
    }
}

void LoadComputerList(QStringList& List)
{
    try {
        TSqliteSettingsStore store(SettingsLocation());
        LoadComputerList(store, List);
        // Nothing after the load may be skipped: the load may have created the computers key, and
        // this keeps it.
        store.Commit();
    } catch (...) {
    }
}

void SaveComputerList(const QStringList& List)
{
    try {
        TSqliteSettingsStore store(SettingsLocation());
        SaveComputerList(store, List);
        store.Commit();
    } catch (...) {
    }
}

bool LoadCredentials(QString& UserName, QString& Password, QString& Domain)
{
    try {
        // Taken once, so that the filler and the store come from the same location even if another
        // thread changes the override meanwhile.
        const TSettingsLocation location = SettingsLocation();
        TKeyFiller filler;
        TRememberedCredentials remembered;
        // Without its filler the stored password cannot be read back.
        if (ReadKeyFiller(location.sKeyFillerFile, filler) &&
            OpenOwnCredentials(location, filler)->Load(remembered)) {
            UserName = remembered.UserName;
            Password = remembered.Password;
            Domain = remembered.Domain;
            return IsRemembered(remembered);
        }
    } catch (...) {
    }
    // Reached when the filler cannot be read, when the user's store has nothing to load, or after
    // an exception. The caller's boxes then get empty text and not old content.
    UserName.clear();
    Password.clear();
    Domain.clear();
    return false;
}

void SaveCredentials(const QString& UserName, const QString& Password, const QString& Domain)
{
    try {
        const TSettingsLocation location = SettingsLocation();
        TKeyFiller filler;
        // Never store under a key the administrator did not set.
        if (ReadKeyFiller(location.sKeyFillerFile, filler))
            OpenOwnCredentials(location, filler)->Save({UserName, Password, Domain});
    } catch (...) {
    }
}

bool LoadWindowSize(QSize& Size)
{
    // The access check guards only the database file; the size overload then decides whether the
    // stored values are usable.
    const TSettingsLocation location = SettingsLocation();
    // Reading creates no store where none is.
    if (access(location.sDatabaseFile.c_str(), F_OK) != 0)
        return false;
    try {
        TSqliteSettingsStore store(location);
        const bool bFound = LoadWindowSize(store, Size);
        store.Commit();
        return bFound;
    } catch (...) {
        return false;
    }
}

void SaveWindowSize(const QSize& Size)
{
    try {
        TSqliteSettingsStore store(SettingsLocation());
        // A size out of range is turned away inside this call, after the store has been opened,
        // and the stored one stays.
        SaveWindowSize(store, Size);
        store.Commit();
    } catch (...) {
    }
}

bool LoadConfirmCommands()
{
    const TSettingsLocation location = SettingsLocation();
    // With no database file nobody has turned confirmation off, so the answer is true, the same as
    // for an error.
    if (access(location.sDatabaseFile.c_str(), F_OK) != 0)
        return true;
    try {
        TSqliteSettingsStore store(location);
        const bool bConfirm = LoadConfirmCommands(store);
        store.Commit();
        return bConfirm;
    } catch (...) {
        return true;
    }
}

void SaveConfirmCommands(bool bConfirm)
{
    try {
        TSqliteSettingsStore store(SettingsLocation());
        SaveConfirmCommands(store, bConfirm);
        store.Commit();
    } catch (...) {
    }
}

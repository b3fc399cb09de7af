#pragma once

#include <string>

// Where the settings live: the shared database file and, beside it with the
// same access rules, the key filler of the password protection; and the
// running user's own place for the remembered credentials.
struct TSettingsLocation {
    std::string sFolder;
    std::string sDatabaseFile;
    std::string sKeyFillerFile;
    std::string sUserFolder;
    // The user's Secret Service keeps the credentials when it is there.
    bool bSecretService = false;

    // The usual file names inside a folder of the caller's choosing, the
    // user's folder "user" inside it, and never the Secret Service.
    static TSettingsLocation InFolder(const std::string& sFolder);
};

// The machine-wide store in /var/lib/tessaline, the same for every user,
// with the running user's own folder (UserDataFolder) and Secret Service.
TSettingsLocation MachineSettingsLocation();

// $XDG_DATA_HOME/tessaline when that is an absolute path and not another
// user's folder; otherwise .local/share/tessaline in the home folder that
// the password database gives the real user id. Empty when there is none.
std::string UserDataFolder();

// The location the settings routines use: the machine-wide one unless a
// test or tool has pointed them elsewhere for this process.
TSettingsLocation SettingsLocation();
void SetSettingsLocation(const TSettingsLocation& Location);
void ResetSettingsLocation();

// Points the settings routines at Location for the life of the object.
class TScopedSettingsLocation {
public:
    explicit TScopedSettingsLocation(const TSettingsLocation& Location)
    {
        SetSettingsLocation(Location);
    }
    ~TScopedSettingsLocation() { ResetSettingsLocation(); }
    TScopedSettingsLocation(const TScopedSettingsLocation&) = delete;
    TScopedSettingsLocation& operator=(const TScopedSettingsLocation&) = delete;
};

#pragma once

#include <string>

// Where the settings live: the database file and, beside it with the same
// access rules, the key filler of the password protection.
struct TSettingsLocation {
    std::string sFolder;
    std::string sDatabaseFile;
    std::string sKeyFillerFile;

    // The usual file names inside a folder of the caller's choosing.
    static TSettingsLocation InFolder(const std::string& sFolder);
};

// The machine-wide store in /var/lib/tessaline, the same for every user.
TSettingsLocation MachineSettingsLocation();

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

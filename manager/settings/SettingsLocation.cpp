/*
 * Works out where the settings live: the fixed machine folder, with the running user's own folder
 * alongside, or an override set for this process. The override sits behind a mutex and is handed
 * out as a copy, so a caller keeps a consistent set of paths even if it changes later.
 */
#include "SettingsLocation.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char MachineFolder[] = "/var/lib/tessaline";
const char DatabaseFileName[] = "settings.db";
const char KeyFillerFileName[] = "keyfiller";
const char UserFolderName[] = "user";
const char DataFolderName[] = "tessaline";

// "/a//" becomes "/a", while "/" alone stays, since the loop keeps the last character.
std::string WithoutTrailingSlashes(std::string sPath)
{
    while (sPath.size() > 1 && sPath.back() == '/')
        sPath.pop_back();
    return sPath;
}

// Under "sudo -E" the variable still names the invoking user's folder.
bool UsableDataHome(const char* sPath)
{
    struct stat info;
    if (!sPath || sPath[0] != '/')
        return false;
    // A folder that does not exist yet is accepted; any other stat failure, such as denied access,
    // rejects the path.
    if (stat(sPath, &info) != 0)
        return errno == ENOENT;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

// Asks the password database and not the HOME variable. An unknown user or a relative home folder
// gives an empty string, which UserDataFolder passes on.
std::string HomeFolder()
{
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* poFound = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &poFound) != 0 || !poFound ||
        !poFound->pw_dir || poFound->pw_dir[0] != '/')
        return std::string();
    return WithoutTrailingSlashes(poFound->pw_dir);
}

std::mutex LocationMutex;
std::optional<TSettingsLocation> poOverride;

} // namespace

TSettingsLocation TSettingsLocation::InFolder(const std::string& sFolder)
{
    const std::string sBase = WithoutTrailingSlashes(sFolder);
    return {sBase, sBase + "/" + DatabaseFileName, sBase + "/" + KeyFillerFileName,
            sBase + "/" + UserFolderName, false};
}

TSettingsLocation MachineSettingsLocation()
{
    TSettingsLocation location = TSettingsLocation::InFolder(MachineFolder);
    // InFolder put the user's folder inside the shared machine folder; credentials must go to the
    // user's own place instead.
    location.sUserFolder = UserDataFolder();
    location.bSecretService = true;
    return location;
}

std::string UserDataFolder()
{
    const char* sDataHome = std::getenv("XDG_DATA_HOME");
    if (UsableDataHome(sDataHome))
        return WithoutTrailingSlashes(sDataHome) + "/" + DataFolderName;
    const std::string sHome = HomeFolder();
    return sHome.empty() ? sHome : sHome + "/.local/share/" + DataFolderName;
}

TSettingsLocation SettingsLocation()
{
    std::lock_guard<std::mutex> lock(LocationMutex);
    return poOverride ? *poOverride : MachineSettingsLocation();
}

void SetSettingsLocation(const TSettingsLocation& Location)
{
    std::lock_guard<std::mutex> lock(LocationMutex);
    poOverride = Location;
}

void ResetSettingsLocation()
{
    std::lock_guard<std::mutex> lock(LocationMutex);
    // Returns to the machine-wide location and not to an earlier override, so overrides do not
    // nest.
    poOverride.reset();
}

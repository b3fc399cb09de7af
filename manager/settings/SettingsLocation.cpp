#include "SettingsLocation.h"

#include <mutex>
#include <optional>

namespace {

const char MachineFolder[] = "/var/lib/tessaline";
const char DatabaseFileName[] = "settings.db";
const char KeyFillerFileName[] = "keyfiller";

std::mutex LocationMutex;
std::optional<TSettingsLocation> poOverride;

} // namespace

TSettingsLocation TSettingsLocation::InFolder(const std::string& sFolder)
{
    std::string sBase = sFolder;
    while (sBase.size() > 1 && sBase.back() == '/')
        sBase.pop_back();
    return {sBase, sBase + "/" + DatabaseFileName, sBase + "/" + KeyFillerFileName};
}

TSettingsLocation MachineSettingsLocation() { return TSettingsLocation::InFolder(MachineFolder); }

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
    poOverride.reset();
}

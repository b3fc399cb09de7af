/*
 * Checks where the program keeps its settings: the user's data folder, which follows XDG_DATA_HOME
 * under conditions, and the two sets of paths built for the machine and for a test folder. The
 * first test sets the variable anew for each table row and compares the resulting path; the second
 * compares plain fields.
 */
#include <gtest/gtest.h>

#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ScopedVariable.h"
#include "SettingsLocation.h"
#include "TempFolder.h"

namespace {

// Reads the password database rather than HOME, so a changed HOME does not shift the expected
// path. The uid running the test needs an entry there.
std::string HomeOfRealUser() { return getpwuid(getuid())->pw_dir; }

} // namespace

TEST(SettingsLocation, UserDataFolderFollowsXdgDataHomeOnlyWhenItIsOurs)
{
    TTempFolder folder;
    const std::string sHomeData = HomeOfRealUser() + "/.local/share/tessaline";
    struct TCase {
        const char* sName;
        std::optional<std::string> sDataHome;
        std::string sExpected;
        bool bNeedsRoot = false;
    };
    const TCase cases[] = {
        {"unset", std::nullopt, sHomeData},
        {"empty", "", sHomeData},
        {"relative", "share", sHomeData},
        {"our-folder", folder.Path() + "//", folder.Path() + "/tessaline"},
        {"missing-folder", folder.File("not-yet"), folder.File("not-yet/tessaline")},
        {"a-file", folder.File("file"), sHomeData},
        {"another-users-folder", folder.File("theirs"), sHomeData, true},
    };
    // The table above holds path strings only, so these can be created after it, but must exist
    // before the loop.
    WriteWholeFile(folder.File("file"), "");
    mkdir(folder.File("theirs").c_str(), 0755);
    if (const struct passwd* poNobody = getpwnam("nobody"))
        (void)!chown(folder.File("theirs").c_str(), poNobody->pw_uid, poNobody->pw_gid);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        if (c.bNeedsRoot && geteuid() != 0)
            continue;
        TScopedVariable dataHome("XDG_DATA_HOME", c.sDataHome);
        EXPECT_EQ(UserDataFolder(), c.sExpected);
    }
}

TEST(SettingsLocation, OnlyTheMachineLocationUsesTheUsersOwnPlaces)
{
    const TSettingsLocation machine = MachineSettingsLocation();
    EXPECT_EQ(machine.sDatabaseFile, "/var/lib/tessaline/settings.db");
    EXPECT_EQ(machine.sKeyFillerFile, "/var/lib/tessaline/keyfiller");
    EXPECT_EQ(machine.sUserFolder, UserDataFolder());
    EXPECT_TRUE(machine.bSecretService);

    const TSettingsLocation test = TSettingsLocation::InFolder("/tmp/x/");
    EXPECT_EQ(test.sDatabaseFile, "/tmp/x/settings.db");
    EXPECT_EQ(test.sUserFolder, "/tmp/x/user");
    EXPECT_FALSE(test.bSecretService) << "a test never reaches the real keyring";
}

/*
 * Creates the settings folder and its files with access closed to other users, and moves a damaged
 * file out of the way. The folder comes first, because its mode decides whether a new file is
 * shared with a group. Several processes may run these steps at once, so losing a race to create
 * something counts as success, while losing a race to move a file aside gives false.
 */
#include "PrivateFiles.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "OwnFiles.h"

namespace {

// The group whose members administer the machine, by distribution habit.
const char* const AdminGroups[] = {"sudo", "wheel", "admin"};

// The first listed name that the system knows wins. A failed lookup counts as a missing group, and
// iGid is set only on success.
bool FindAdminGroup(gid_t& iGid)
{
    std::vector<char> buffer(16384);
    for (const char* sName : AdminGroups) {
        struct group entry;
        struct group* pResult = nullptr;
        if (getgrnam_r(sName, &entry, buffer.data(), buffer.size(), &pResult) == 0 && pResult) {
            iGid = pResult->gr_gid;
            return true;
        }
    }
    return false;
}

// Group members share the folder only when it was made for them.
mode_t FileModeFor(const std::string& sFolder, gid_t& iGroup)
{
    struct stat info;
    iGroup = static_cast<gid_t>(-1);
    // Folder mode 02770 passes both tests and gives 0660; 0755 lacks group write and gives 0600
    // with iGroup left at -1, meaning no group to set.
    if (stat(sFolder.c_str(), &info) == 0 && (info.st_mode & 0070) == 0070 &&
        (info.st_mode & 0007) == 0) {
        iGroup = info.st_gid;
        return 0660;
    }
    return 0600;
}

} // namespace

bool EnsurePrivateFolder(const std::string& sFolder)
{
    struct stat info;
    if (stat(sFolder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    if (mkdir(sFolder.c_str(), 0700) != 0)
        return errno == EEXIST;
    gid_t iGid;
    // The group is changed while the folder is still 0700, so the wrong group never gets access.
    // The set-group-ID bit in 02770 makes new entries inherit the group. If any condition fails,
    // the folder stays private to its owner.
    if (geteuid() == 0 && FindAdminGroup(iGid) && chown(sFolder.c_str(), 0, iGid) == 0)
        return chmod(sFolder.c_str(), 02770) == 0;
    return chmod(sFolder.c_str(), 0700) == 0;
}

bool EnsurePrivateFile(const std::string& sPath, const std::string& sFolder,
                       const std::string& sContent)
{
    gid_t iGroup;
    const mode_t iMode = FileModeFor(sFolder, iGroup);
    struct stat info;
    // lstat looks at the link itself, so a symbolic link is refused as not being a regular file.
    if (lstat(sPath.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return false;
        // Only the owner's files are changed: 0644 becomes 0640. The content of an existing file
        // is left alone.
        if ((info.st_mode & 0007) != 0 && info.st_uid == geteuid())
            chmod(sPath.c_str(), info.st_mode & 07770);
        return true;
    }
    TUniqueFd file(
        open(sPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, iMode));
    if (!file.IsOpen())
        return errno == EEXIST;
    // A strict umask must not take the group's share away.
    if (fchmod(file.Get(), iMode) != 0)
        return false;
    if (iGroup != static_cast<gid_t>(-1) && geteuid() == 0)
        (void)fchown(file.Get(), static_cast<uid_t>(-1), iGroup);
    return WriteAll(file.Get(), sContent) && fsync(file.Get()) == 0;
}

bool MoveFileAside(const std::string& sPath, unsigned long long iDevice, unsigned long long iInode,
                   std::string& sAsidePath)
{
    TUniqueFd file(open(sPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.IsOpen())
        return false;
    // Another copy of the program may be rescuing the same file.
    if (flock(file.Get(), LOCK_EX) != 0)
        return false;
    struct stat info;
    // Checked after the lock is held: a process that waited while another renamed the file finds a
    // different inode, or none, at the path and stops here.
    if (stat(sPath.c_str(), &info) != 0 || info.st_dev != iDevice || info.st_ino != iInode)
        return false;
    char sStamp[32];
    const std::time_t now = std::time(nullptr);
    struct tm parts;
    gmtime_r(&now, &parts);
    std::strftime(sStamp, sizeof sStamp, "%Y%m%dT%H%M%SZ", &parts);
    sAsidePath = sPath + ".broken-" + sStamp + "-" + std::to_string(getpid());
    const std::string sJournal = sPath + "-journal";
    // A stale journal must never be played into the fresh file.
    if (access(sJournal.c_str(), F_OK) == 0)
        rename(sJournal.c_str(), (sAsidePath + "-journal").c_str());
    return rename(sPath.c_str(), sAsidePath.c_str()) == 0;
}

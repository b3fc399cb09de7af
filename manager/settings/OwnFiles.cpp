/*
 * Reads and replaces files by way of open descriptors, so that the checks apply to the very object
 * that is then used, even if its path changes meanwhile. OpenOwnFolder supplies the folder
 * descriptor that ReadCheckedFile and ReplaceOwnFile can work in. ReplaceOwnFile writes its
 * temporary file with WriteAll before renaming it into place.
 */
#include "OwnFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>

namespace {

bool OwnerAllowed(uid_t iOwner, const TFileRule& Rule)
{
    return iOwner == geteuid() || (Rule.bRootMayOwn && iOwner == 0);
}

// Creates the folders above sPath that are missing, each 0700.
void CreateParents(const std::string& sPath)
{
    // The search starts at 1 to pass the leading slash: "/a/b/c" makes "/a" and "/a/b". Results
    // are ignored because a folder that exists makes mkdir fail as well.
    for (std::size_t iSlash = sPath.find('/', 1); iSlash != std::string::npos;
         iSlash = sPath.find('/', iSlash + 1))
        mkdir(sPath.substr(0, iSlash).c_str(), 0700);
}

// The process number and a random number keep simultaneous writers from picking the same name.
std::string TemporaryName(const std::string& sName)
{
    static std::random_device source;
    return "." + sName + ".new-" + std::to_string(getpid()) + "-" + std::to_string(source());
}

} // namespace

bool WriteAll(int iFd, const std::string& sContent)
{
    std::size_t iDone = 0;
    while (iDone < sContent.size()) {
        const ssize_t n = write(iFd, sContent.data() + iDone, sContent.size() - iDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // One write may take only part of the content; the next goes on from here.
        iDone += static_cast<std::size_t>(n);
    }
    return true;
}

TReadResult ReadCheckedFile(int iDirFd, const std::string& sName, const TFileRule& Rule,
                            std::string& sText)
{
    TUniqueFd file(openat(iDirFd, sName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A link fails with an error other than ENOENT, so it is reported as Refused, not Missing.
    if (!file.IsOpen())
        return errno == ENOENT ? TReadResult::Missing : TReadResult::Refused;
    struct stat info;
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !OwnerAllowed(info.st_uid, Rule) || (info.st_mode & Rule.iForbiddenBits) != 0 ||
        static_cast<std::size_t>(info.st_size) > Rule.iMaxSize)
        return TReadResult::Refused;
    std::string sRead;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(file.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return TReadResult::Refused;
        if (n == 0)
            break;
        sRead.append(buffer, static_cast<std::size_t>(n));
        // The file may grow after the check.
        if (sRead.size() > Rule.iMaxSize)
            return TReadResult::Refused;
    }
    // Assigned only after a complete read, so sText keeps its content on any other result.
    sText = std::move(sRead);
    return TReadResult::Read;
}

TUniqueFd OpenOwnFolder(const std::string& sPath, bool bCreate)
{
    if (bCreate) {
        CreateParents(sPath);
        // Failure is not checked here; opening the folder below decides whether it can be used.
        mkdir(sPath.c_str(), 0700);
    }
    TUniqueFd folder(open(sPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (!folder.IsOpen() || fstat(folder.Get(), &info) != 0 || info.st_uid != geteuid())
        return TUniqueFd();
    // A folder with mode 0755 has 0055 left under this mask and is set to 0700; one already
    // private is not touched.
    if ((info.st_mode & 0077) != 0 && fchmod(folder.Get(), 0700) != 0)
        return TUniqueFd();
    return folder;
}

bool ReplaceOwnFile(int iDirFd, const std::string& sName, const std::string& sContent)
{
    std::string sTemporary;
    TUniqueFd file;
    // O_EXCL refuses a name that is taken, so each attempt draws a new one, up to eight.
    for (int iAttempt = 0; iAttempt < 8 && !file.IsOpen(); ++iAttempt) {
        sTemporary = TemporaryName(sName);
        file = TUniqueFd(openat(iDirFd, sTemporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    }
    if (!file.IsOpen())
        return false;
    // The content must reach the disk before the rename; otherwise a power cut could leave the
    // final name on an incomplete file.
    if (!WriteAll(file.Get(), sContent) || fsync(file.Get()) != 0 ||
        renameat(iDirFd, sTemporary.c_str(), iDirFd, sName.c_str()) != 0) {
        // The old file is still in place at this point, and only the temporary one is removed.
        unlinkat(iDirFd, sTemporary.c_str(), 0);
        return false;
    }
    // The rename itself must survive a power cut too.
    return fsync(iDirFd) == 0;
}

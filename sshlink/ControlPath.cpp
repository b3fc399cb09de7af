#include "sshlink/ControlPath.h"

#include "sshlink/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <openssl/sha.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace sshlink {

namespace {

const char kRuntimeFolderName[] = "/tessaline";
const char kHomeFolderName[] = "/.cache/tessaline";
constexpr size_t kHashBits = 128;
constexpr size_t kHashCharacters = (kHashBits + 5) / 6;
// ssh binds a master's socket under the control path plus a 17-character
// random suffix before moving it into place.
constexpr size_t kSshTempSuffix = 17;
// What a control folder's path may take of a socket path.
constexpr size_t kLongestFolder =
    sizeof(sockaddr_un::sun_path) - 1 - kSshTempSuffix - 1 - kHashCharacters;

// Ours alone: a real folder of the effective uid that nobody else may enter.
bool IsPrivateFolder(const struct stat& St)
{
    return S_ISDIR(St.st_mode) && St.st_uid == ::geteuid() && (St.st_mode & 077) == 0;
}

std::string HomeOfEffectiveUser()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
        !result->pw_dir || result->pw_dir[0] != '/')
        return {};
    return result->pw_dir;
}

// Makes Dir and its parent (~/.cache) where missing, with mode 0700; a
// folder further up (the home itself) is never made here.
int MakeFolders(const std::string& Dir)
{
    const size_t slash = Dir.rfind('/');
    for (const std::string& folder : {Dir.substr(0, slash), Dir})
        if (!folder.empty() && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    return 0;
}

} // namespace

std::string ChooseControlDirectory(const char* RuntimeDir, const std::string& Home)
{
    struct stat st {};
    if (RuntimeDir && RuntimeDir[0] == '/' && ::lstat(RuntimeDir, &st) == 0 &&
        IsPrivateFolder(st)) {
        std::string dir = std::string(RuntimeDir) + kRuntimeFolderName;
        if (dir.size() <= kLongestFolder)
            return dir;
    }
    if (Home.empty() || Home[0] != '/')
        return {};
    std::string home = Home;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return (home == "/" ? std::string() : home) + kHomeFolderName;
}

std::string ControlDirectory()
{
    return ChooseControlDirectory(std::getenv("XDG_RUNTIME_DIR"), HomeOfEffectiveUser());
}

bool CheckControlDirectory(const std::string& Dir, bool Create, int& Error)
{
    if (Dir.empty() || Dir[0] != '/') {
        Error = ENOENT;
        return false;
    }
    if (Dir.size() > kLongestFolder) {
        Error = ENAMETOOLONG;
        return false;
    }
    if (Create && (Error = MakeFolders(Dir)) != 0)
        return false;
    // The folder itself, not whatever a symlink in its place points to; the
    // descriptor's own status, so what is checked is what was opened.
    TFileDescriptor folder(::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.Valid()) {
        Error = errno == ENOENT ? ENOENT : EPERM;
        return false;
    }
    struct stat st {};
    if (::fstat(folder.Get(), &st) != 0 || !IsPrivateFolder(st)) {
        // Somebody else's folder, or one others can reach, could hold a
        // socket that is not our master.
        Error = EPERM;
        return false;
    }
    return true;
}

std::string MasterHash(std::string_view Computer, std::string_view User)
{
    static const char kBase64Url[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text(Computer);
    text.push_back('\0');
    text.append(User);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // Two accounts must never share a socket, so there is no weaker fallback.
    if (!SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest))
        throw std::runtime_error("SHA-256 is not available");
    std::string name;
    for (size_t bit = 0; bit < kHashBits; bit += 6) {
        unsigned value = 0;
        for (size_t i = bit; i < bit + 6; ++i) {
            const unsigned set = i < kHashBits ? (digest[i / 8] >> (7 - i % 8)) & 1u : 0u;
            value = (value << 1) | set;
        }
        name.push_back(kBase64Url[value]);
    }
    return name;
}

std::string ControlSocketPath(const std::string& Dir, std::string_view Computer,
                              std::string_view User)
{
    return Dir + "/" + MasterHash(Computer, User);
}

} // namespace sshlink

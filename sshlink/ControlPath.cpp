#include "sshlink/ControlPath.h"

#include <cerrno>
#include <cstdlib>
#include <openssl/sha.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sshlink {

namespace {

const char kFolderName[] = "tessaline";
const char kTmpFolderPrefix[] = "/tmp/tessaline-";
const char kSocketSuffix[] = ".sock";
constexpr size_t kHashHexDigits = 32;
// ssh binds a master's socket under the control path plus a 17-character
// random suffix before moving it into place.
constexpr size_t kSshTempSuffix = 17;

} // namespace

std::string ControlDirectory()
{
    const size_t longest = sizeof(sockaddr_un::sun_path) - 1 - kSshTempSuffix;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        std::string dir = std::string(runtime) + "/" + kFolderName;
        if (dir.size() + 1 + kHashHexDigits + sizeof(kSocketSuffix) - 1 <= longest)
            return dir;
    }
    return kTmpFolderPrefix + std::to_string(::getuid());
}

bool CheckControlDirectory(const std::string& Dir, bool Create, int& Error)
{
    struct stat st {};
    if (::lstat(Dir.c_str(), &st) != 0) {
        if (errno != ENOENT || !Create) {
            Error = errno;
            return false;
        }
        if (::mkdir(Dir.c_str(), 0700) != 0 && errno != EEXIST) {
            Error = errno;
            return false;
        }
        if (::lstat(Dir.c_str(), &st) != 0) {
            Error = errno;
            return false;
        }
    }
    // Somebody else's folder, or one others can reach, could hold a socket
    // that is not our master.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        Error = EPERM;
        return false;
    }
    return true;
}

std::string ComputerHash(std::string_view Computer)
{
    static const char kHex[] = "0123456789abcdef";
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // Two computers must never share a socket, so there is no weaker fallback.
    if (!SHA256(reinterpret_cast<const unsigned char*>(Computer.data()), Computer.size(), digest))
        throw std::runtime_error("SHA-256 is not available");
    std::string hex;
    for (size_t i = 0; i < kHashHexDigits / 2; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

std::string ControlSocketPath(const std::string& Dir, std::string_view Computer)
{
    return Dir + "/" + ComputerHash(Computer) + kSocketSuffix;
}

} // namespace sshlink

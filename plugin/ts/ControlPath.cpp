/*
 * Decides where the ssh control socket for a computer lives and whether its folder may be used.
 * ControlDirectory picks a folder short enough for a socket address, CheckControlDirectory creates
 * or verifies it, and ControlSocketPath adds a file name made from a hash of the computer's name.
 * Hashing gives each name the same length and only hex digits, so the length check can be made
 * before any computer is known. IsAcceptableComputerName is a separate test on the name itself;
 * the path functions do not call it.
 */
#include "ts/ControlPath.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ts::ssh {

namespace {

const char kFolderName[] = "tessaline";
const char kTmpFolderPrefix[] = "/tmp/tessaline-";
const char kSocketSuffix[] = ".sock";
// 32 digits are 16 bytes, half of the SHA-256 digest. ControlDirectory counts on this length too.
constexpr size_t kHashHexDigits = 32;
// ssh binds a master's socket under the control path plus a 17-character
// random suffix before moving it into place.
constexpr size_t kSshTempSuffix = 17;

// Decodes one UTF-8 sequence at Text[i]; malformed bytes yield U+FFFD.
char32_t NextCodePoint(std::string_view Text, size_t& i)
{
    unsigned char c = static_cast<unsigned char>(Text[i++]);
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return 0xFFFD;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three following
    // bytes. For C2 A0 that is 2, then (2 << 6) | 0x20 = 0xA0, a no-break space.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed, so the next call decodes it by itself.
        // In E2 20 the space is still seen and the name refused.
        if (i >= Text.size() || (static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(Text[i++]) & 0x3F);
    }
    return cp;
}

bool IsBlankOrControl(char32_t c)
{
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// SHA-256 (FIPS 180-4); the socket name must not collide for two computers.
std::array<uint8_t, 32> Sha256(std::string_view Data)
{
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };

    std::string message(Data);
    uint64_t bits = static_cast<uint64_t>(Data.size()) * 8;
    message.push_back(static_cast<char>(0x80));
    // Zeros fill up to 8 bytes short of a block, leaving room for the bit length. A 55-byte name
    // fits one 64-byte block; a 56-byte name needs two.
    while (message.size() % 64 != 56)
        message.push_back('\0');
    // The length goes in with its highest byte first, as the hash requires.
    for (int i = 7; i >= 0; --i)
        message.push_back(static_cast<char>((bits >> (i * 8)) & 0xFF));

    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(message.data() + block + i * 4);
            w[i] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        }
        for (int i = 16; i < 64; ++i) {
            uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            uint32_t t1 =
                hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    }
    std::array<uint8_t, 32> digest{};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = static_cast<uint8_t>(h[i] >> (24 - j * 8));
    return digest;
}

} // namespace

bool IsAcceptableComputerName(std::string_view Name)
{
    // A leading '-' could be read as an option on a command line.
    if (Name.empty() || Name.front() == '-')
        return false;
    // NextCodePoint moves i by at least one byte, so the loop has no step of its own and still
    // ends.
    for (size_t i = 0; i < Name.size();)
        if (IsBlankOrControl(NextCodePoint(Name, i)))
            return false;
    return true;
}

std::string ControlDirectory()
{
    // On Linux sun_path has 108 bytes; less the terminator and ssh's suffix, 90 remain for the
    // socket path.
    const size_t longest = sizeof(sockaddr_un::sun_path) - 1 - kSshTempSuffix;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        // "/run/user/1000/tessaline" has 24 characters; slash, hash and suffix add 38, and 62 fits
        // into 90. A relative or too long runtime folder falls through to the one under /tmp, such
        // as "/tmp/tessaline-1000".
        std::string dir = std::string(runtime) + "/" + kFolderName;
        if (dir.size() + 1 + kHashHexDigits + sizeof(kSocketSuffix) - 1 <= longest)
            return dir;
    }
    return kTmpFolderPrefix + std::to_string(::getuid());
}

bool CheckControlDirectory(const std::string& Dir, bool Create, int& Error)
{
    struct stat st {};
    // lstat does not follow links, so a symbolic link in place of the folder fails the directory
    // test below.
    if (::lstat(Dir.c_str(), &st) != 0) {
        if (errno != ENOENT || !Create) {
            Error = errno;
            return false;
        }
        // Another process may create the folder between the two calls. EEXIST is therefore no
        // failure, and the second lstat examines whatever is there now.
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
        // Mode 0750 ends here, as 0750 & 077 leaves 050; 0700 passes. An existing folder's mode is
        // not repaired.
        Error = EPERM;
        return false;
    }
    return true;
}

// The name is hashed byte for byte, so two spellings of one computer, even differing only in case,
// get different sockets.
std::string ComputerHash(std::string_view Computer)
{
    static const char kHex[] = "0123456789abcdef";
    std::array<uint8_t, 32> digest = Sha256(Computer);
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

} // namespace ts::ssh

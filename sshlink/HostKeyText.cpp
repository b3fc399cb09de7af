/*
 * Turns the texts of ssh and of known-hosts files into keys, fingerprints and places in files. A
 * known-hosts line becomes a THostKey only if its base64 blob decodes and names the same type
 * inside; the fingerprint is later computed from that stored blob. Two more parsers walk longer
 * output line by line, one for the changed-key warning and one for the known-hosts setting in a
 * configuration dump. The public parsers return false on failure and then leave the caller's
 * output as it was.
 */
#include "sshlink/HostKeyText.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdint>
#include <vector>

namespace sshlink {

namespace {

constexpr size_t kMaxTypeChars = 64;
constexpr size_t kMaxFileChars = 4096;
constexpr size_t kMaxLineDigits = 10;
constexpr size_t kSha256Base64Chars = 43; // 32 bytes, unpadded

const std::string_view kOffending = "Offending ";
const std::string_view kForIp = "Offending key for IP in ";
const std::string_view kIn = " in ";
const std::string_view kSentBy = "key sent by the remote host is";
const std::string_view kSha256 = "SHA256:";
const std::string_view kUserKnownHostsKey = "userknownhostsfile ";

// One row per key type: the name the key itself carries, the short name shown to people, and a
// comma-separated list in the form ssh's HostKeyAlgorithms option takes.
struct TKind {
    const char* Type;
    const char* Name;
    const char* Algorithms;
};

// An RSA key is offered under the signature algorithms that use it.
const TKind kKinds[] = {
    {"ssh-ed25519", "ED25519", "ssh-ed25519"},
    {"ssh-rsa", "RSA", "rsa-sha2-512,rsa-sha2-256,ssh-rsa"},
    {"ecdsa-sha2-nistp256", "ECDSA", "ecdsa-sha2-nistp256"},
    {"ecdsa-sha2-nistp384", "ECDSA", "ecdsa-sha2-nistp384"},
    {"ecdsa-sha2-nistp521", "ECDSA", "ecdsa-sha2-nistp521"},
    {"sk-ssh-ed25519@openssh.com", "ED25519-SK", "sk-ssh-ed25519@openssh.com"},
    {"sk-ecdsa-sha2-nistp256@openssh.com", "ECDSA-SK", "sk-ecdsa-sha2-nistp256@openssh.com"},
    {"ssh-dss", "DSA", "ssh-dss"},
};

const TKind* FindKind(std::string_view Type)
{
    for (const TKind& kind : kKinds)
        if (Type == kind.Type)
            return &kind;
    return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Cuts the next blank-separated field off the front of Rest. From "  a b" it returns "a" and
// leaves " b"; when only blanks remain it returns an empty field, which callers take as a missing
// one.
std::string_view NextField(std::string_view& Rest)
{
    size_t start = 0;
    while (start < Rest.size() && IsBlank(Rest[start]))
        ++start;
    size_t end = start;
    while (end < Rest.size() && !IsBlank(Rest[end]))
        ++end;
    std::string_view field = Rest.substr(start, end - start);
    Rest.remove_prefix(end);
    return field;
}

bool IsTypeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '@' || c == '_';
}

bool IsBase64Char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Standard base64 with its padding, nothing else.
bool DecodeBase64(std::string_view Text, std::vector<unsigned char>& Bytes)
{
    if (Text.empty() || Text.size() % 4 != 0 || Text.size() > kMaxKeyBlobChars)
        return false;
    size_t padding = 0;
    // The text has at least four characters here, so looking at the last two stays inside it.
    while (padding < 2 && Text[Text.size() - 1 - padding] == '=')
        ++padding;
    // EVP_DecodeBlock skips leading whitespace by itself, so the alphabet is checked first. A '='
    // anywhere before the counted padding fails here too.
    for (size_t i = 0; i < Text.size() - padding; ++i)
        if (!IsBase64Char(Text[i]))
            return false;
    Bytes.resize(Text.size() / 4 * 3);
    // The decoder counts padding as zero bytes: "AAA=" gives 3, and taking off the one padding
    // character leaves the 2 real bytes.
    const int n = EVP_DecodeBlock(Bytes.data(), reinterpret_cast<const unsigned char*>(Text.data()),
                                  static_cast<int>(Text.size()));
    if (n < 0 || static_cast<size_t>(n) < padding)
        return false;
    Bytes.resize(static_cast<size_t>(n) - padding);
    return true;
}

// The type a key names inside itself: a 32-bit length, then the name.
bool BlobNamesType(const std::vector<unsigned char>& Bytes, std::string_view Type)
{
    if (Bytes.size() < 4)
        return false;
    // The length is big-endian: 00 00 00 0B is 11, the size of "ssh-ed25519". The bytes left are
    // counted before the name is viewed, so a blob cut short is refused.
    const uint32_t length = (uint32_t(Bytes[0]) << 24) | (uint32_t(Bytes[1]) << 16) |
                            (uint32_t(Bytes[2]) << 8) | uint32_t(Bytes[3]);
    return length == Type.size() && Bytes.size() - 4 >= length &&
           std::string_view(reinterpret_cast<const char*>(Bytes.data()) + 4, length) == Type;
}

// Carriage returns go as well, so lines ending in CRLF still match the texts that are compared
// with a line's end.
std::string_view TrimLine(std::string_view Line)
{
    while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r' || IsBlank(Line.back())))
        Line.remove_suffix(1);
    while (!Line.empty() && IsBlank(Line.front()))
        Line.remove_prefix(1);
    return Line;
}

// Hands Visit each line trimmed, blank ones and a last one without a newline included, until Visit
// returns false.
template <typename TVisit>
void ForEachLine(std::string_view Text, TVisit Visit)
{
    while (!Text.empty()) {
        const size_t end = Text.find('\n');
        const std::string_view line = Text.substr(0, end);
        Text.remove_prefix(end == std::string_view::npos ? Text.size() : end + 1);
        if (!Visit(TrimLine(line)))
            return;
    }
}

bool ParseLineNumber(std::string_view Digits, unsigned long& Value)
{
    // With at most ten digits v cannot overflow 64 bits, so the range check below can be relied
    // on: 4294967295 passes and 4294967296 does not. Zero is refused because lines count from one.
    if (Digits.empty() || Digits.size() > kMaxLineDigits)
        return false;
    uint64_t v = 0;
    for (char c : Digits) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v == 0 || v > 0xFFFFFFFFull)
        return false;
    Value = static_cast<unsigned long>(v);
    return true;
}

// "FILE:LINE" after " in " of an Offending line.
bool ParseFileLine(std::string_view Line, TChangedKey& Changed)
{
    const size_t in = Line.find(kIn);
    if (in == std::string_view::npos)
        return false;
    const std::string_view place = Line.substr(in + kIn.size());
    const size_t colon = place.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon > kMaxFileChars)
        return false;
    unsigned long number = 0;
    if (!ParseLineNumber(place.substr(colon + 1), number))
        return false;
    Changed.File.clear();
    // Control characters become '?', so the stored name is fit for showing but may differ from the
    // real path.
    for (char c : place.substr(0, colon))
        Changed.File.push_back((static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c);
    Changed.Line = number;
    return true;
}

} // namespace

bool operator==(const THostKey& A, const THostKey& B)
{
    return A.Type == B.Type && A.Blob == B.Blob;
}

bool ParseKnownHostsLine(std::string_view Line, THostKey& Key)
{
    std::string_view rest = TrimLine(Line);
    // A line starting with '@' carries a marker before the hosts, which would shift the fields, so
    // it is passed over like a comment.
    if (rest.empty() || rest.front() == '#' || rest.front() == '@')
        return false;
    // The host field only has to be there; it is not matched against a computer. Whatever follows
    // the blob is ignored.
    const std::string_view hosts = NextField(rest);
    const std::string_view type = NextField(rest);
    const std::string_view blob = NextField(rest);
    if (hosts.empty() || type.empty() || type.size() > kMaxTypeChars || blob.empty())
        return false;
    for (char c : type)
        if (!IsTypeChar(c))
            return false;
    std::vector<unsigned char> bytes;
    // Key is written only after this last check, so a refused line leaves it alone.
    if (!DecodeBase64(blob, bytes) || !BlobNamesType(bytes, type))
        return false;
    Key.Type.assign(type);
    Key.Blob.assign(blob);
    return true;
}

// An empty result means that the blob does not decode; FingerprintLine passes that on as its own
// empty result.
std::string KeyFingerprint(const THostKey& Key)
{
    std::vector<unsigned char> bytes;
    if (!DecodeBase64(Key.Blob, bytes))
        return std::string();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes.data(), bytes.size(), digest);
    // For 32 bytes this is 4 * 11 + 1 = 45: 44 characters and the terminating NUL. Dropping the
    // single '=' leaves the 43 that kSha256Base64Chars expects.
    char text[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text), digest, sizeof(digest));
    std::string encoded(text, static_cast<size_t>(n));
    // ssh prints the fingerprint without base64's padding.
    while (!encoded.empty() && encoded.back() == '=')
        encoded.pop_back();
    return std::string(kSha256) + encoded;
}

std::string KeyKindName(std::string_view Type)
{
    const TKind* kind = FindKind(Type);
    // A type outside the table is shown under its own name.
    return kind ? std::string(kind->Name) : std::string(Type);
}

std::string FingerprintLine(const THostKey& Key)
{
    const std::string fingerprint = KeyFingerprint(Key);
    if (fingerprint.empty())
        return fingerprint;
    return KeyKindName(Key.Type) + " key fingerprint is " + fingerprint;
}

// An unknown type gives an empty list, and HostKeyArgv leaves the option out when its list is
// empty.
std::string HostKeyAlgorithmsFor(std::string_view Type)
{
    const TKind* kind = FindKind(Type);
    return kind ? std::string(kind->Algorithms) : std::string();
}

bool ParseChangedKeyText(std::string_view ErrorText, TChangedKey& Changed)
{
    TChangedKey found;
    bool bHostLine = false, bIpLine = false, bFingerprintNext = false;
    ForEachLine(ErrorText, [&](std::string_view line) {
        // The fingerprint stands alone on the line after the "key sent by" sentence. That line is
        // used up whether or not it holds a valid one.
        if (bFingerprintNext) {
            bFingerprintNext = false;
            std::string_view value = line;
            // The fingerprint ends a sentence in ssh's text, so its full stop is taken off before
            // the length is compared.
            if (!value.empty() && value.back() == '.')
                value.remove_suffix(1);
            if (value.size() == kSha256.size() + kSha256Base64Chars &&
                value.substr(0, kSha256.size()) == kSha256) {
                bool bValid = true;
                for (char c : value.substr(kSha256.size()))
                    bValid = bValid && IsBase64Char(c);
                if (bValid)
                    found.Fingerprint.assign(value);
            }
        } else if (line.size() >= kSentBy.size() &&
                   line.substr(line.size() - kSentBy.size()) == kSentBy) {
            bFingerprintNext = true;
        } else if (line.substr(0, kForIp.size()) == kForIp) {
            // The host's own line names the key that matters; the address's is second best.
            if (!bHostLine && !bIpLine) {
                // This test comes before the general "Offending " one, which the same line would
                // also match and which would make it count as the host's own.
                TChangedKey place;
                if (ParseFileLine(line, place)) {
                    found.File = place.File;
                    found.Line = place.Line;
                    bIpLine = true;
                }
            }
        } else if (line.substr(0, kOffending.size()) == kOffending && !bHostLine) {
            // Only an earlier host line blocks this one, so it replaces a place taken from an
            // address line; in the opposite order the address line is ignored.
            TChangedKey place;
            if (ParseFileLine(line, place)) {
                found.File = place.File;
                found.Line = place.Line;
                bHostLine = true;
            }
        }
        return true;
    });
    // A fingerprint without a place is a failure, while a place without a fingerprint is a success
    // with Fingerprint left unset.
    if (!bHostLine && !bIpLine)
        return false;
    Changed = std::move(found);
    return true;
}

bool ParseUserKnownHostsFile(std::string_view Dump, std::string& File)
{
    bool bFound = false;
    ForEachLine(Dump, [&](std::string_view line) {
        if (line.substr(0, kUserKnownHostsKey.size()) != kUserKnownHostsKey)
            return true;
        std::string_view rest = line.substr(kUserKnownHostsKey.size());
        // The setting may list several files; only the first is considered, and if it is unusable
        // the search ends without a result.
        const std::string_view first = NextField(rest);
        // "none" (or /dev/null) is no file of the user's to write to.
        if (!first.empty() && first.size() <= kMaxFileChars && first != "none" &&
            first != "/dev/null" && first.front() == '/') {
            File.assign(first);
            bFound = true;
        }
        return false; // the first value is the one in force
    });
    return bFound;
}

} // namespace sshlink

#pragma once
// What ssh writes about a server's host key, read without running ssh: a
// known_hosts line, the key's fingerprint as ssh prints it, and ssh's report
// of a changed key (where the key on record stands). Pure: the entries for
// fuzzing. Every text here comes from a file or from ssh talking about a
// server, so sizes are capped and names are checked.

#include <string>
#include <string_view>

namespace sshlink {

// A host key as known_hosts holds it: the type ("ssh-ed25519") and the key
// in base64, as written after it.
struct THostKey {
    std::string Type;
    std::string Blob;
};
bool operator==(const THostKey& A, const THostKey& B);

// The largest key we take (an RSA key of 16384 bits is about 2.8 KB of base64).
constexpr size_t kMaxKeyBlobChars = 8192;

// The key of a known_hosts line, hashed or not ("HOSTS TYPE BASE64
// [COMMENT]"). False for blank and comment lines, marked lines
// (@cert-authority, @revoked), a type or key that is not well formed, and a
// key longer than kMaxKeyBlobChars.
bool ParseKnownHostsLine(std::string_view Line, THostKey& Key);

// "SHA256:" and the unpadded base64 of the key's SHA-256, as ssh prints a
// fingerprint; empty when the key's base64 does not decode.
std::string KeyFingerprint(const THostKey& Key);

// The name ssh gives the key's kind in its messages: ED25519, RSA, ECDSA,
// ED25519-SK, ECDSA-SK, DSA; the type itself for any other.
std::string KeyKindName(std::string_view Type);

// "ED25519 key fingerprint is SHA256:...", as ssh shows an unknown key;
// empty when the key's base64 does not decode.
std::string FingerprintLine(const THostKey& Key);

// The host key algorithms that make ssh take a key of Type and no other;
// empty for a type we do not know.
std::string HostKeyAlgorithmsFor(std::string_view Type);

// What ssh said of a changed host key: where the key on record stands
// ("Offending ED25519 key in FILE:LINE", or "Offending key for IP in
// FILE:LINE") and the fingerprint the server sent instead, when it said so.
// Control characters in the file's name are shown as '?'.
struct TChangedKey {
    std::string File;
    unsigned long Line = 0;
    std::string Fingerprint; // "SHA256:...", or empty
};
bool ParseChangedKeyText(std::string_view ErrorText, TChangedKey& Changed);

// The known_hosts file ssh adds new keys to, from what `ssh -G` printed
// (the first file of "userknownhostsfile"); false when there is none.
bool ParseUserKnownHostsFile(std::string_view Dump, std::string& File);

} // namespace sshlink

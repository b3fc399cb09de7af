// ssh's words about host keys: a known_hosts line, a changed key's report
// and `ssh -G`'s known_hosts file. A key read is well formed enough to be
// written again as a line of its own and read back the same, with a
// fingerprint; a changed key's place is one line of text without control
// characters and a line number from 1.

#include "Require.h"
#include "sshlink/HostKeyText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);

    sshlink::THostKey key{"kept", "kept"};
    if (sshlink::ParseKnownHostsLine(text, key)) {
        Require(key.Blob.size() <= sshlink::kMaxKeyBlobChars, "a key longer than the cap");
        sshlink::THostKey again;
        Require(sshlink::ParseKnownHostsLine("* " + key.Type + " " + key.Blob, again) &&
                    again == key,
                "a key read does not read back the same from a line of its own");
        Require(!sshlink::FingerprintLine(key).empty(), "a key read has no fingerprint");
    } else {
        Require(key.Type == "kept" && key.Blob == "kept", "a failed read changed the key");
    }

    sshlink::TChangedKey changed;
    if (sshlink::ParseChangedKeyText(text, changed)) {
        Require(!changed.File.empty() && changed.Line > 0, "a place without file or line");
        for (char c : changed.File)
            Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                    "a control character in the file's name");
    }

    std::string file = "kept";
    if (sshlink::ParseUserKnownHostsFile(text, file))
        Require(!file.empty() && file.front() == '/' && file.find('\n') == std::string::npos,
                "the known_hosts file is not one absolute path");
    else
        Require(file == "kept", "a failed read changed the file");
    return 0;
}

// What `ssh -G` prints, read for the user and host that the askpass helper
// will answer for. Both come from one line each and are never empty.

#include "Require.h"
#include "sshlink/SshDestination.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view dump(reinterpret_cast<const char*>(Data), Size);
    std::string user = "kept", host = "kept";
    if (!sshlink::ParseResolvedDestination(dump, user, host)) {
        Require(user == "kept" && host == "kept", "a failed read changed its results");
        return 0;
    }
    Require(!user.empty() && !host.empty(), "an empty user or host");
    Require(user.find('\n') == std::string::npos && host.find('\n') == std::string::npos,
            "a user or host runs over two lines");
    Require(dump.find("user " + user) != std::string_view::npos,
            "the user is not the value of a user line");
    Require(dump.find("hostname " + host) != std::string_view::npos ||
                dump.find("hostkeyalias " + host) != std::string_view::npos,
            "the host is not the value of a hostname or hostkeyalias line");
    return 0;
}

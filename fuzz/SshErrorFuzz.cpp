// ssh's error output read for a failure code: any text gives one of the
// codes of the table, EIO when it says nothing known; lines about a gone
// master never decide it.

#include "Require.h"
#include "sshlink/SshError.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    const uint32_t code = sshlink::ErrorFromSshText(text);
    static const uint32_t kCodes[] = {EKEYREJECTED, ENOKEY,    ENXIO,  ECONNREFUSED, EHOSTUNREACH,
                                      ENETUNREACH,  ETIMEDOUT, EACCES, ECONNRESET,   EIO};
    bool bKnown = false;
    for (uint32_t known : kCodes)
        bKnown = bKnown || code == known;
    Require(bKnown, "a code outside the table");
    const std::string masterLine = "Control socket connect(" + std::string(text) + "\n";
    Require(sshlink::ErrorFromSshText(masterLine) == EIO || text.find('\n') != std::string::npos,
            "a line about a gone master decided the code");
    return 0;
}

#include "ts/SshError.h"

#include <cerrno>
#include <string>

namespace ts::ssh {

namespace {

struct TTextCode {
    const char* Text;
    uint32_t Code;
};

// First match wins: the host-key lines come before the generic
// "Host key verification failed" that ends both of them.
const TTextCode kSshTexts[] = {
    {"REMOTE HOST IDENTIFICATION HAS CHANGED", EKEYREJECTED},
    {"has changed and you have requested strict checking", EKEYREJECTED},
    {"host key is known for", ENOKEY},
    {"Host key verification failed", ENOKEY},
    {"Could not resolve hostname", ENXIO},
    {"Name or service not known", ENXIO},
    {"Connection refused", ECONNREFUSED},
    {"No route to host", EHOSTUNREACH},
    {"Network is unreachable", ENETUNREACH},
    {"timed out", ETIMEDOUT},
    {"Permission denied", EACCES},
    {"Too many authentication failures", EACCES},
    {"Authentication failed", EACCES},
    {"Connection reset", ECONNRESET},
    {"Connection closed", ECONNRESET},
    {"closed by remote host", ECONNRESET},
    {"Broken pipe", ECONNRESET},
    {"mux_client", ECONNRESET},
    {"kex_exchange_identification", ECONNRESET},
};

} // namespace

uint32_t ErrorFromSshText(std::string_view ErrorText)
{
    for (const TTextCode& entry : kSshTexts)
        if (ErrorText.find(entry.Text) != std::string_view::npos)
            return entry.Code;
    return EIO;
}

uint32_t ErrorFromRun(const TProcessResult& Result)
{
    if (Result.SpawnError != 0)
        return static_cast<uint32_t>(Result.SpawnError);
    if (Result.bTimedOut)
        return ETIMEDOUT;
    if (!Result.bExited)
        return ECONNABORTED; // ssh was killed mid-way
    if (Result.ExitCode == 255)
        return ErrorFromSshText(Result.Err);
    // The remote shell ended without finishing its answer.
    return ECONNRESET;
}

} // namespace ts::ssh

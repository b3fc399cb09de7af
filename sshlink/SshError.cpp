#include "sshlink/SshError.h"

#include <cerrno>
#include <string>

namespace sshlink {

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

const char kControlSocketLine[] = "Control socket connect(";

// The shell's status for a command it could not find.
constexpr int kCommandNotFound = 127;

} // namespace

uint32_t ErrorFromSshText(std::string_view ErrorText)
{
    // A master that is gone (or going) only made ssh connect by itself: the
    // lines after that say why the connection failed.
    std::string text;
    for (size_t start = 0; start < ErrorText.size();) {
        size_t end = ErrorText.find('\n', start);
        if (end == std::string_view::npos)
            end = ErrorText.size();
        std::string_view line = ErrorText.substr(start, end - start);
        if (line.rfind(kControlSocketLine, 0) != 0) {
            text.append(line);
            text.push_back('\n');
        }
        start = end + 1;
    }
    for (const TTextCode& entry : kSshTexts)
        if (text.find(entry.Text) != std::string::npos)
            return entry.Code;
    return EIO;
}

uint32_t ErrorFromRun(const TProcessResult& Result)
{
    if (Result.SpawnError != 0)
        return static_cast<uint32_t>(Result.SpawnError);
    if (Result.bTooLong)
        return EMSGSIZE; // more than any real server answers
    if (Result.bTimedOut)
        return ETIMEDOUT;
    if (!Result.bExited)
        return ECONNABORTED; // ssh was killed mid-way
    if (Result.ExitCode == 255)
        return ErrorFromSshText(Result.Err);
    if (Result.ExitCode == kCommandNotFound)
        return ENOENT; // the server lacks sh or awk

    // The remote shell ended without finishing its answer.
    return ECONNRESET;
}

} // namespace sshlink

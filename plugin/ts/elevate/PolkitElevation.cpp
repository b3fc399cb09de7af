#include "ts/elevate/PolkitElevation.h"

#include <limits.h>
#include <string_view>
#include <unistd.h>

namespace ts {

namespace {

// pkexec's own exit statuses.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecRefused = 127;

const char kHelperName[] = VANTOR_POLKIT_HELPER_NAME;
// pkexec must not ask on whatever terminal the program was started from:
// nobody may be watching it, and the worker would wait for ever.
const char kNoTextAgent[] = "--disable-internal-agent";
// pkexec's words are matched below; keep them untranslated.
const char kUntranslated[] = "LC_ALL=C";

struct TTextCode {
    const char* Text;
    uint32_t Code;
};

// What pkexec says when it ends with 127 for another reason than a refusal.
const TTextCode kPkexecTexts[] = {
    {"Error getting authority", kPolkitUnavailable},
    {"Error enumerating actions", kPolkitUnavailable},
    {"Error checking for authorization", kPolkitUnavailable},
    {"must be setuid root", kPolkitUnavailable},
    {"Cannot run program", ENOENT},
    {"Error accessing", ENOENT},
};

} // namespace

std::string HelperBesideProgram()
{
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return {};
    std::string_view program(path, static_cast<size_t>(n));
    size_t slash = program.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    std::string helper = std::string(program.substr(0, slash + 1)) + kHelperName;
    return ::access(helper.c_str(), X_OK) == 0 ? helper : std::string();
}

uint32_t ElevationResult(const sshlink::TProcessResult& Run)
{
    if (Run.SpawnError == ENOENT || Run.SpawnError == EACCES)
        return kPolkitUnavailable;
    if (Run.SpawnError != 0)
        return static_cast<uint32_t>(Run.SpawnError);
    if (Run.bTimedOut)
        return ETIMEDOUT;
    uint32_t code = 0;
    if (!Run.bTooLong && ParseElevatedAnswer(Run.Out, code))
        return code;
    if (Run.bExited && Run.ExitCode == kPkexecDismissed)
        return kPolkitCancelled;
    if (Run.bExited && Run.ExitCode == kPkexecRefused) {
        for (const TTextCode& entry : kPkexecTexts)
            if (Run.Err.find(entry.Text) != std::string::npos)
                return entry.Code;
        return kPolkitNotAuthorised;
    }
    return EIO; // the helper ended without its answer
}

bool RunElevated(const TElevation& Elevation, const TElevatedRequest& Request, uint32_t& Error)
{
    sshlink::TProcessRun run;
    int formatError = 0;
    if (!FormatElevatedRequest(Request, run.Input, formatError)) {
        Error = static_cast<uint32_t>(formatError);
        return false;
    }
    if (::access(Elevation.PkexecPath.c_str(), X_OK) != 0) {
        Error = kPolkitUnavailable;
        return false;
    }
    run.Argv = {Elevation.PkexecPath, kNoTextAgent, Elevation.HelperPath};
    run.ExtraEnv = {kUntranslated};
    run.TimeoutMs = Elevation.TimeoutMs;
    sshlink::TProcessResult result;
    sshlink::RunProcess(run, result);
    Error = ElevationResult(result);
    return Error == 0;
}

} // namespace ts

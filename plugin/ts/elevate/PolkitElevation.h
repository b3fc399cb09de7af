#pragma once
// Runs one request through the polkit helper: pkexec starts the helper as
// root once polkit allows it, the request goes in on standard input and the
// helper's answer comes back on standard output.

#include "sshlink/SshProcess.h"
#include "ts/elevate/ElevatedRequest.h"

#include <cerrno>
#include <cstdint>
#include <string>

namespace ts {

// The failures of the polkit step itself, beside the helper's own codes.
inline constexpr uint32_t kPolkitUnavailable = ENOPKG;        // no pkexec, no daemon
inline constexpr uint32_t kPolkitNotAuthorised = EKEYREVOKED; // polkit said no
inline constexpr uint32_t kPolkitCancelled = ECANCELED;       // the dialog was dismissed

struct TElevation {
    std::string PkexecPath = "/usr/bin/pkexec";
    // The helper by absolute path, as the polkit action names it.
    std::string HelperPath;
    // Long enough for an administrator to answer the dialog.
    int TimeoutMs = 5 * 60 * 1000;
};

// The helper installed beside the program (the folder of /proc/self/exe);
// empty when there is none.
std::string HelperBesideProgram();

// True when the helper did the request; else false with Error.
bool RunElevated(const TElevation& Elevation, const TElevatedRequest& Request, uint32_t& Error);

// The code of a finished pkexec run: the helper's answer when it gave one,
// else what pkexec's exit status and words say; 0 for done.
uint32_t ElevationResult(const sshlink::TProcessResult& Run);

} // namespace ts

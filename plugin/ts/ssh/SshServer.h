#pragma once
// The remote provider: a Linux server reached over OpenSSH.

#include "ts/TerminalServices.h"

namespace ts {

// Opens the server named Name (an ssh destination) as the remote account
// Account (empty: ssh's own choice). On failure returns null and sets Error
// to an errno-style code. The opening reads the first snapshot, with the
// details when bDetails (as SetDetails(true) at once).
std::unique_ptr<TServer> OpenSshServer(std::string_view Name, std::string_view Account,
                                       uint32_t& Error, bool bDetails = false);

} // namespace ts

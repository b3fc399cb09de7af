#pragma once
// The remote provider: a Linux server reached over OpenSSH.

#include "ts/TerminalServices.h"

namespace ts {

// Opens the server named Name (an ssh destination) as the remote account
// Account (empty: ssh's own choice). On failure returns null and sets Error
// to an errno-style code.
std::unique_ptr<TServer> OpenSshServer(std::string_view Name, std::string_view Account,
                                       uint32_t& Error);

} // namespace ts

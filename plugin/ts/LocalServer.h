#pragma once
// The local provider: the computer the plug-in runs on, read from /proc.

#include "ts/TerminalServices.h"

namespace ts {

std::unique_ptr<TServer> OpenLocalServer(uint32_t& Error);

// True for the names that address the local computer: empty, or "LocalHost"
// in any mix of small and capital letters.
bool IsLocalServerName(const std::u16string& Name);

} // namespace ts

#pragma once
// The one thing the helper does for a request: the same action as the
// plug-in's in-process path, by the same code, run as root, on other users
// only (ts/local/OtherUsers.h).

#include "ts/elevate/ElevatedRequest.h"

#include <cstdint>
#include <string>

namespace helper {

// 0 when done, else the errno-style code.
uint32_t Act(const ts::TElevatedRequest& Request);

// The request in words for the system log, e.g. "kill process 4711 of session 3".
std::string Describe(const ts::TElevatedRequest& Request);

} // namespace helper

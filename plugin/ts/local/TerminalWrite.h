#pragma once
// Writing to a controlling terminal that /proc names by its device number.

#include <cstdint>
#include <string>
#include <string_view>

namespace ts {

// The device path of a controlling terminal as /proc/PID/stat encodes it;
// empty for devices we do not write to.
std::string TerminalPath(uint32_t TtyNr);

// Writes Text to the terminal TtyNr without blocking; false with Error set.
bool WriteToTerminal(uint32_t TtyNr, std::string_view Text, int& Error);

} // namespace ts

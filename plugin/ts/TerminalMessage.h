#pragma once
// The wall-style message written to a session's terminals.

#include <cstdint>
#include <string>
#include <string_view>

namespace ts {

// Title and message as the bytes written to a terminal: a heading line with
// the title, then the message, CR LF line ends. Escape sequences are dropped
// whole and other control characters dropped, so a message cannot drive the
// terminal; line breaks stay (in the title they become blanks).
std::string BuildTerminalMessage(std::u16string_view Title, std::u16string_view Message);

// Removes what could drive a terminal from Text, keeping line breaks as CR LF
// when KeepLineBreaks, else turning them into blanks.
std::u16string MakeTerminalSafe(std::u16string_view Text, bool KeepLineBreaks);

// The device path of a controlling terminal as /proc/PID/stat encodes it;
// empty for devices we do not write to.
std::string TerminalPath(uint32_t TtyNr);

// Writes Text to the terminal TtyNr without blocking; false with Error set.
bool WriteToTerminal(uint32_t TtyNr, std::string_view Text, int& Error);

} // namespace ts

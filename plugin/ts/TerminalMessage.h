#pragma once
// The wall-style message written to a session's terminals.

#include <string>
#include <string_view>

namespace ts {

// Title and message (UTF-8) as the bytes written to a terminal: a heading
// line with the title, then the message, CR LF line ends. Escape sequences
// are dropped whole and other control characters dropped, so a message
// cannot drive the terminal; line breaks stay (in the title they become
// blanks).
std::string BuildTerminalMessage(std::string_view Title, std::string_view Message);

// Removes what could drive a terminal from Text, keeping line breaks as CR LF
// when KeepLineBreaks, else turning them into blanks. UTF-8 in and out; a
// malformed sequence comes out as U+FFFD.
std::string MakeTerminalSafe(std::string_view Text, bool KeepLineBreaks);

} // namespace ts

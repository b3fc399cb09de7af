#pragma once
// What a computer name means before anything is started for it. The
// plug-in's choice of provider and the manager's credential connection both
// ask here, so they never disagree. Names are UTF-8.

#include <string_view>

namespace sshlink {

// Empty, or "LocalHost" with any case of the letters A-Z: the computer the
// program runs on, which is read from /proc and needs no connection.
bool IsLocalComputerName(std::string_view Name);

// Compares the letters A-Z without regard to case, every other byte exactly,
// as host names compare.
bool EqualIgnoringAsciiCase(std::string_view A, std::string_view B);

// Any other name is an ssh destination. One that ssh could take for an
// option, or that holds a blank or a control character, or that is not
// UTF-8, is refused before ssh starts.
bool IsAcceptableComputerName(std::string_view Name);

} // namespace sshlink

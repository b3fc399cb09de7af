#pragma once
// The texts of a row: cleaned so that no field can break the row format,
// and a COMPUTER only when ssh can take it as a destination.

#include <cstdint>
#include <string>
#include <string_view>

namespace browser {

// Text as valid UTF-8 without control characters (C0, DEL, C1) and commas;
// an invalid byte becomes U+FFFD. Cut at iMaxBytes on a character boundary.
std::string CleanText(std::string_view Text, size_t iMaxBytes);

// True when Text can stand as COMPUTER unchanged: valid UTF-8, not empty, not
// longer than kMaxComputerBytes, no "-" first (ssh would read an option), no
// blank, control character or comma anywhere.
bool IsDestination(std::string_view Text);

// True when Name, a host name a peer on the network announced, can be listed
// as it is: not empty, not longer than kMaxComputerBytes, only ASCII letters,
// digits, "-", "_" and ".", no "-" first. ssh then reads no user ("@"),
// port or IPv6 address (":"), token ("%"), option, path, bracket or second
// word in it.
// avahi hands over names with any other byte escaped ("\064" for "@"), and
// ssh would take the backslash as it stands: such a name is refused too.
bool IsPlainHostName(std::string_view Name);

// What ssh is given to reach Host on Port: the host itself on port 22, else
// "ssh://host:port" (an IPv6 address in brackets).
std::string SshDestination(std::string_view Host, uint16_t iPort);

} // namespace browser

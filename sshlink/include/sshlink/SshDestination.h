#pragma once
// Whom ssh will ask for a password: the user and host it makes of a
// destination once the user's configuration is applied, as `ssh -G` prints
// them (ResolveArgv prints them). The askpass helper answers only a prompt
// that names these two.

#include <string>
#include <string_view>

namespace sshlink {

// From what `ssh -G` printed: the user, and the host that ssh names in its
// prompts (the host key alias when one is set, else the host name). False
// when either is missing. Pure: the entry for fuzzing.
bool ParseResolvedDestination(std::string_view Dump, std::string& User, std::string& Host);

} // namespace sshlink

#pragma once
// What the askpass helper answers: only ssh's question for the password of
// User at Host, the destination being connected. Anything else is refused:
// a host-key confirmation, a key passphrase, a new password for an expired
// account, and a jump host's question for its own password (ProxyJump).

#include <string_view>

namespace askpass {

// ssh asks "User@Host's password: " for password login, and shows a
// keyboard-interactive question of the server as "(User@Host) " and the
// server's text: of those only a plain "Password:" is answered. A bare
// "Password:" names nobody and is refused. Host compares without regard to
// the case of A-Z, User exactly; an empty User or Host answers nothing.
// Pure: the entry for fuzzing.
bool IsPasswordPrompt(std::string_view Prompt, std::string_view User, std::string_view Host);

} // namespace askpass

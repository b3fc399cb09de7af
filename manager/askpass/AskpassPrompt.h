#pragma once
// What the askpass helper answers: only ssh's question for the password of
// the connection being made. Anything else (a host-key confirmation, a key
// passphrase, a new password for an expired account) is refused.

#include <string>
#include <string_view>

namespace askpass {

bool IsPasswordPrompt(std::string_view Prompt);

} // namespace askpass

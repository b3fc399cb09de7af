#pragma once
// What the askpass helper answers: only ssh's question for the password of
// the connection being made. Anything else (a host-key confirmation, a key
// passphrase, a new password for an expired account) is refused.

#include <string>
#include <string_view>

namespace askpass {

// The variable naming the socket that hands the password over once.
extern const char kSocketVariable[];
// The helper's file name beside the program.
extern const char kHelperName[];

bool IsPasswordPrompt(std::string_view Prompt);

} // namespace askpass

#pragma once

#include <string>

namespace browser {

// The home folder that the password database gives the real user, as ssh
// finds it (not $HOME); empty when the user has none.
std::string PasswdHome();

} // namespace browser

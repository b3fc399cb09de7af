#include "AskpassPrompt.h"

#include <algorithm>
#include <cctype>

namespace askpass {

namespace {

// ssh asks "user@host's password: " for password login and prefixes the
// server's keyboard-interactive prompt with "(user@host) ". Whatever else a
// server may ask ("New password:", "Retype new password:") is not ours.
const char* const kAcceptedEndings[] = {"'s password:", ") password:"};
const char kPlainPrompt[] = "password:";

bool EndsWith(const std::string& Text, const std::string& End)
{
    return Text.size() >= End.size() &&
           Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

} // namespace

bool IsPasswordPrompt(std::string_view Prompt)
{
    std::string text(Prompt);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    if (text == kPlainPrompt)
        return true;
    for (const char* ending : kAcceptedEndings)
        if (EndsWith(text, ending))
            return true;
    return false;
}

} // namespace askpass

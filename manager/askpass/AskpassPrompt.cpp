/*
 * Recognises ssh's two wordings of the password question for one user and host: the text is cut
 * down from the front, and what is left must equal a fixed ending, so extra words refuse it.
 */
#include "AskpassPrompt.h"

#include "sshlink/ComputerName.h"

namespace askpass {

namespace {

const std::string_view kPasswordEnding = "'s password:";
const std::string_view kInteractivePassword = "password:";

// Takes "User@Host" off the front of Text.
bool TakeUserAtHost(std::string_view& Text, std::string_view User, std::string_view Host)
{
    // For "bob" and "srv" this is 3 + 1 + 3 = 7; checking it first keeps the '@' index in range.
    const size_t size = User.size() + 1 + Host.size();
    if (Text.size() < size || Text.substr(0, User.size()) != User || Text[User.size()] != '@' ||
        !sshlink::EqualIgnoringAsciiCase(Text.substr(User.size() + 1, Host.size()), Host))
        return false;
    Text.remove_prefix(size);
    return true;
}

} // namespace

bool IsPasswordPrompt(std::string_view Prompt, std::string_view User, std::string_view Host)
{
    if (User.empty() || Host.empty())
        return false;
    while (!Prompt.empty() && (Prompt.back() == ' ' || Prompt.back() == '\n'))
        Prompt.remove_suffix(1);
    std::string_view rest = Prompt;
    // Password login: "User@Host's password:".
    if (TakeUserAtHost(rest, User, Host) && rest == kPasswordEnding)
        return true;
    // Keyboard-interactive: "(User@Host) Password:".
    rest = Prompt;
    // The first attempt may have eaten "User@Host", so this one starts again from the trimmed
    // prompt.
    if (rest.empty() || rest.front() != '(')
        return false;
    rest.remove_prefix(1);
    if (!TakeUserAtHost(rest, User, Host) || rest.substr(0, 2) != ") ")
        return false;
    rest.remove_prefix(2);
    return sshlink::EqualIgnoringAsciiCase(rest, kInteractivePassword);
}

} // namespace askpass

// The askpass helper's rule for what ssh asks. The input is the prompt, the
// user and the host, split at NUL bytes. A prompt answered names the user
// at the host; ssh's own two prompts for them are answered.

#include "AskpassPrompt.h"
#include "Require.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string_view input(reinterpret_cast<const char*>(Data), Size);
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const size_t end = input.find('\0');
        part = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    const std::string_view prompt = parts[0], user = parts[1], host = parts[2];
    if (askpass::IsPasswordPrompt(prompt, user, host)) {
        Require(!user.empty() && !host.empty(), "a prompt answered for nobody");
        const std::string userAt = std::string(user) + "@";
        Require(prompt.substr(0, userAt.size()) == userAt ||
                    prompt.substr(0, userAt.size() + 1) == "(" + userAt,
                "a prompt answered that does not begin with the user");
        std::string lower(prompt);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        Require(lower.find("password:") != std::string::npos,
                "a prompt answered that asks no password");
    }
    if (user.empty() || host.empty())
        return 0;
    const std::string who = std::string(user) + "@" + std::string(host);
    Require(askpass::IsPasswordPrompt(who + "'s password: ", user, host),
            "ssh's password prompt is refused");
    Require(askpass::IsPasswordPrompt("(" + who + ") Password: ", user, host),
            "ssh's keyboard-interactive prompt is refused");
    return 0;
}

#pragma once
// The numbers that the remote script and the C++ side share, in one table:
// the script gets each as tsl_NAME=VALUE at its top, the C++ constants take
// theirs from the table by name (ScriptNumber), so the two cannot drift. The
// codes are errno values that nothing else answers with.

#include <cerrno>
#include <cstdint>
#include <string_view>

namespace ts {

struct TScriptNumber {
    std::string_view Name; // in the script: tsl_Name
    uint32_t Value;
};

inline constexpr TScriptNumber kScriptNumbers[] = {
    // The session has a desktop, but none of the tools is there to show the
    // message on it.
    {"notool", ENOMEDIUM},
    // The tool ended with a failure at once: the display did not take the window.
    {"toolfailed", EHOSTDOWN},
    // The failures of sudo, besides the root step's own codes.
    {"nosudo", ENOPKG},
    {"needpw", ENODATA},     // asked for a password, none was given
    {"wrongpw", EBADE},      // the password given was wrong
    {"notallowed", ENOTSUP}, // its rules refuse the account
    {"toolong", E2BIG},      // too long to hand to root
    // The most displays of one session that a message goes to.
    {"places", 4},
    // The longest escaped message that goes to root through sudo.
    {"textmax", 130000},
    // One run of the root code for a run of requests: the most lines it
    // takes, the longest line, line feed aside, and the most processes that
    // one session verb of it is given.
    {"loopmax", 100000},
    {"loopline", 512},
    {"pidmax", 100000},
    // Where the ids of sessions without an audit id begin (SessionIds.h).
    {"logindbase", 0xC0000000u},
    {"xrdpbase", 0xD0000000u},
};

// The value of row Name; a name not in the table fails the build.
consteval uint32_t ScriptNumber(std::string_view Name)
{
    for (const TScriptNumber& row : kScriptNumbers)
        if (row.Name == Name)
            return row.Value;
    throw "not in kScriptNumbers";
}

// They become shell variables: plain lower-case letters, each once.
consteval bool PlainDistinctNames()
{
    for (const TScriptNumber& row : kScriptNumbers) {
        if (row.Name.empty() ||
            row.Name.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos)
            return false;
        int count = 0;
        for (const TScriptNumber& other : kScriptNumbers)
            count += other.Name == row.Name;
        if (count != 1)
            return false;
    }
    return true;
}
static_assert(PlainDistinctNames());

} // namespace ts

/*
 * Turns logind session names into 32-bit ids and back. Plain numbers keep their value and cN names
 * move up by kLogindNamedBase, so "c5" becomes 0xC0000005 and that id gives "c5" again.
 */
#include "ts/SessionIds.h"

namespace ts {

namespace {

// Plain decimal digits without a leading zero, below Limit.
std::optional<uint32_t> CanonicalNumber(std::string_view Text, uint64_t Limit)
{
    // Ten digits cannot overflow the 64-bit sum, so comparing with Limit after the loop is enough;
    // "0" is turned away here too.
    if (Text.empty() || Text.size() > 10 || Text[0] == '0')
        return std::nullopt;
    uint64_t value = 0;
    for (char c : Text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value >= Limit)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

} // namespace

std::optional<uint32_t> LogindSessionId(std::string_view Name)
{
    // Two spellings of one number would make two names one id.
    if (!Name.empty() && Name[0] == 'c') {
        std::optional<uint32_t> n = CanonicalNumber(Name.substr(1), kLogindNamedLimit);
        if (!n)
            return std::nullopt;
        return kLogindNamedBase + *n;
    }
    return CanonicalNumber(Name, kLogindNamedBase);
}

std::string LogindSessionName(uint32_t SessionId)
{
    if (SessionId == 0 || SessionId >= kLogindNamedBase + kLogindNamedLimit)
        return {};
    if (SessionId < kLogindNamedBase)
        return std::to_string(SessionId);
    // This id would read "c0", a name that LogindSessionId turns away.
    if (SessionId == kLogindNamedBase)
        return {};
    return "c" + std::to_string(SessionId - kLogindNamedBase);
}

} // namespace ts

/*
 * Maps user ids to account names through the passwd database and keeps each answer, numeric
 * fallbacks included.
 */
#include "ts/local/UserNames.h"

#include <pwd.h>
#include <vector>

namespace ts {

const std::string& TUserNames::NameOf(uint32_t Uid)
{
    auto found = Names.find(Uid);
    if (found != Names.end())
        return found->second;
    std::string name = std::to_string(Uid);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(static_cast<uid_t>(Uid), &entry, buffer.data(), buffer.size(), &result) == 0 &&
        result && result->pw_name && *result->pw_name)
        name = result->pw_name;
    // Rehashing an unordered_map does not move its elements, so references returned earlier stay
    // valid.
    return Names.emplace(Uid, std::move(name)).first->second;
}

} // namespace ts

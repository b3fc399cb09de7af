#pragma once
// Names of user ids, each looked up once.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace ts {

class TUserNames {
public:
    // The account name of Uid, or its number when no account has it.
    const std::string& NameOf(uint32_t Uid);

private:
    std::unordered_map<uint32_t, std::string> Names;
};

} // namespace ts

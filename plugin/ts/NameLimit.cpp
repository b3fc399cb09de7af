#include "ts/NameLimit.h"

namespace ts {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A UTF-8 sequence is at most four bytes long.
constexpr size_t kLongestSequence = 4;

} // namespace

std::string_view LimitName(std::string_view Name)
{
    if (Name.size() <= kMaxNameBytes)
        return Name;
    // Back to the start of the character that the cap would split.
    size_t end = kMaxNameBytes;
    while (end > kMaxNameBytes + 1 - kLongestSequence && IsContinuationByte(Name[end]))
        --end;
    return Name.substr(0, end);
}

} // namespace ts

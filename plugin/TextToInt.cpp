/*
 * Filters the text down to digits and minus signs, then parses an optional leading minus and the
 * digits after it: "1,234" gives 1234.
 */
#include "TextToInt.h"

#include <string>

namespace vantor {

std::optional<int32_t> TextToInt(std::u16string_view Text)
{
    std::u16string kept;
    for (char16_t c : Text) {
        if (c == u'.')
            break;
        if ((c >= u'0' && c <= u'9') || c == u'-')
            kept.push_back(c);
    }
    size_t i = 0;
    bool negative = false;
    if (i < kept.size() && kept[i] == u'-') {
        negative = true;
        ++i;
    }
    // Everything from -2^31 to 2^32-1 names one 32-bit id exactly.
    constexpr uint64_t kLimit = 0xFFFFFFFFull;
    uint64_t magnitude = 0;
    for (; i < kept.size() && kept[i] >= u'0' && kept[i] <= u'9'; ++i) {
        magnitude = magnitude * 10 + (kept[i] - u'0');
        // Checked at each digit, so magnitude cannot overflow however long the text is.
        if (magnitude > kLimit)
            return std::nullopt;
    }
    if (negative) {
        if (magnitude > 0x80000000ull)
            return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    }
    // 4294967295 comes out as -1, which IdFromInt turns back into 0xFFFFFFFF.
    return static_cast<int32_t>(static_cast<uint32_t>(magnitude));
}

} // namespace vantor

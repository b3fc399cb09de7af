// Id texts as the manager sends them to the plug-in, read as UTF-16 code
// units (two bytes each). An id read is read again from its own decimal
// forms, signed and unsigned; a full stop ends the number.

#include "Require.h"
#include "TextToInt.h"
#include "Utf16Input.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::u16string Decimal(long long Value)
{
    std::u16string text;
    for (char c : std::to_string(Value))
        text.push_back(char16_t(c));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::u16string text = Utf16Units(Data, Size);

    const std::optional<int32_t> value = vantor::TextToInt(text);
    const size_t stop = text.find(u'.');
    if (stop != std::u16string::npos)
        Require(vantor::TextToInt(text.substr(0, stop)) == value,
                "text after a full stop changed the number");
    if (!value)
        return 0;
    Require(vantor::TextToInt(Decimal(*value)) == value, "the signed decimal reads otherwise");
    Require(vantor::TextToInt(Decimal(vantor::IdFromInt(*value))) == value,
            "the unsigned decimal reads otherwise");
    return 0;
}

#pragma once
// A fuzz input read as UTF-16 code units, two bytes each (low byte first), as
// the host hands text to the plug-in; an odd last byte is left out.

#include <cstddef>
#include <cstdint>
#include <string>

inline std::u16string Utf16Units(const uint8_t* Data, size_t Size)
{
    std::u16string units;
    units.reserve(Size / 2);
    for (size_t i = 0; i + 1 < Size; i += 2)
        units.push_back(char16_t(Data[i] | (Data[i + 1] << 8)));
    return units;
}

#pragma once

#include <cstdint>

#include <QString>

// Standard alphabet, "=" padding, one line whatever the length.
QString Base64Encode(const std::uint8_t* Data, std::int32_t Count);

// Count is the capacity of Buffer on entry and the number of bytes written on
// success. Characters outside the alphabet, "=" included, are skipped wherever
// they stand. Fails only when the output does not fit; Count is then unchanged.
bool Base64Decode(const QString& Text, std::uint8_t* Buffer, std::int32_t& Count);

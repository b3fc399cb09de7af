/*
 * Converts bytes to base64 text and back, with one alphabet serving both directions. Encoding
 * indexes it directly; decoding uses a reverse table built from it during static initialization.
 * Both work in groups of three bytes against four characters and treat a short last group
 * separately.
 */
#include "Base64Unit.h"

#include <array>

namespace {

const char sAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t iSkip = -1;

// Maps a character's byte to its 6-bit value, "A" to 0 and "/" to 63; everything else stays iSkip.
std::array<std::int8_t, 256> BuildDecodeTable()
{
    std::array<std::int8_t, 256> table;
    table.fill(iSkip);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(sAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

const std::array<std::int8_t, 256> DecodeTable = BuildDecodeTable();

} // namespace

QString Base64Encode(const std::uint8_t* Data, std::int32_t Count)
{
    QString sResult;
    if (Count <= 0)
        return sResult;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    sResult.reserve((Count + 2) / 3 * 4);
    std::int32_t i = 0;
    for (; Count - i >= 3; i += 3) {
        // The bytes 4D 61 6E form 24 bits, cut into 19, 22, 5 and 46, which gives "TWFu".
        const std::uint32_t iBits = (Data[i] << 16) | (Data[i + 1] << 8) | Data[i + 2];
        sResult += QLatin1Char(sAlphabet[(iBits >> 18) & 63]);
        sResult += QLatin1Char(sAlphabet[(iBits >> 12) & 63]);
        sResult += QLatin1Char(sAlphabet[(iBits >> 6) & 63]);
        sResult += QLatin1Char(sAlphabet[iBits & 63]);
    }
    // A single byte 4D splits into 19 and 1 << 4 = 16, giving "TQ==".
    if (Count - i == 1) {
        sResult += QLatin1Char(sAlphabet[Data[i] >> 2]);
        sResult += QLatin1Char(sAlphabet[(Data[i] & 3) << 4]);
        sResult += QLatin1String("==");
    } else if (Count - i == 2) {
        sResult += QLatin1Char(sAlphabet[Data[i] >> 2]);
        sResult += QLatin1Char(sAlphabet[((Data[i] & 3) << 4) | (Data[i + 1] >> 4)]);
        sResult += QLatin1Char(sAlphabet[(Data[i + 1] & 15) << 2]);
        sResult += QLatin1Char('=');
    }
    return sResult;
}

bool Base64Decode(const QString& Text, std::uint8_t* Buffer, std::int32_t& Count)
{
    const qsizetype iLength = Text.size();
    qsizetype iPos = 0;
    std::int32_t iOut = 0;
    while (iPos < iLength) {
        int d[4];
        int iFilled = 0;
        // Skipped characters do not count towards the four, so a group may run across line breaks;
        // only the end of the text leaves it short.
        while (iFilled < 4 && iPos < iLength) {
            // Only the low byte of each code unit is looked at.
            const std::int8_t iValue = DecodeTable[Text[iPos++].unicode() & 0xFF];
            if (iValue != iSkip)
                d[iFilled++] = iValue;
        }
        std::uint8_t due[3];
        int iDue = 0;
        // Two values hold one whole byte, three hold two and four hold three. A lone value has
        // just 6 bits and is dropped.
        if (iFilled >= 2)
            due[iDue++] = static_cast<std::uint8_t>(d[0] * 4 + d[1] / 16);
        if (iFilled >= 3)
            due[iDue++] = static_cast<std::uint8_t>(d[1] * 16 + d[2] / 4);
        if (iFilled >= 4)
            due[iDue++] = static_cast<std::uint8_t>(d[2] * 64 + d[3]);
        for (int i = 0; i < iDue; ++i) {
            // Buffer has been filled to its capacity by the time this fails.
            if (iOut >= Count)
                return false;
            Buffer[iOut++] = due[i];
        }
    }
    Count = iOut;
    return true;
}

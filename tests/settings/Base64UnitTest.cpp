/*
 * Checks Base64 in both directions: the RFC 4648 vectors there and back, long output, input with
 * foreign characters, and buffers that are too small. The count passed to Base64Decode goes in as
 * the buffer's capacity and comes back as the number of bytes written, so it is set anew before
 * each call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Base64Unit.h"

namespace {

QString Encode(const std::string& sData)
{
    return Base64Encode(reinterpret_cast<const std::uint8_t*>(sData.data()),
                        static_cast<std::int32_t>(sData.size()));
}

} // namespace

TEST(Base64Unit, EncodesRfc4648Vectors)
{
    // The last row reaches the end of the alphabet: its 24 bits split into 62, 63, 63, 62, which
    // is "+//+".
    const std::pair<std::string, QString> rows[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\xfe", 3), "+//+"},
    };
    for (const auto& [sData, sText] : rows) {
        SCOPED_TRACE(sData);
        EXPECT_EQ(Encode(sData), sText);
        std::vector<std::uint8_t> buffer(16, 0);
        std::int32_t iCount = 16;
        ASSERT_TRUE(Base64Decode(sText, buffer.data(), iCount));
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + iCount), sData);
    }
}

TEST(Base64Unit, NeverBreaksLines)
{
    // 300 bytes are 100 groups of three, each giving four characters, so 400 leaves no room for a
    // line break or padding.
    const QString sText = Encode(std::string(300, 'x'));
    EXPECT_EQ(sText.size(), 400);
    EXPECT_FALSE(sText.contains('\n'));
}

TEST(Base64Unit, DecodeSkipsWhatIsNotInTheAlphabet)
{
    struct TCase {
        const char* sName;
        QString sText;
        std::string sExpected;
    };
    // In the padding row the digits Z, g, Z, m, 8 carry 30 bits: 24 of them make the three bytes,
    // and the 6 left over are dropped. Input without a single digit succeeds with a count of 0.
    const TCase cases[] = {
        {"blanks-and-line-breaks", " Zm9v\r\nYm\tFy ", "foobar"},
        {"no-alphabet-character", " =\n!*", ""},
        {"empty", "", ""},
        // Padding ends nothing: the digits after it continue the groups.
        {"padding-in-the-middle", "Zg==Zm8=",
         std::string("f\x06"
                     "f",
                     3)},
        // Only the low byte of a code unit counts: U+015A reads as 'Z'.
        {"low-byte-of-code-unit", QString(QChar(0x015A)) + "g==", "f"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        std::vector<std::uint8_t> buffer(16, 0);
        std::int32_t iCount = 16;
        ASSERT_TRUE(Base64Decode(c.sText, buffer.data(), iCount));
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + iCount), c.sExpected);
    }
}

TEST(Base64Unit, DecodeFailsWhenTheCapacityIsTooSmall)
{
    struct TCase {
        const char* sName;
        QString sText;
        std::int32_t iCapacity;
        // Also the index of the first byte that must still hold the fill value.
        std::size_t iWrittenBeforeFailing;
    };
    const TCase cases[] = {
        {"one-byte-capacity-0", "Zg==", 0, 0},
        {"three-bytes-capacity-2", "Zm9v", 2, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        std::vector<std::uint8_t> buffer(8, 0xEE);
        std::int32_t iCount = c.iCapacity;
        EXPECT_FALSE(Base64Decode(c.sText, buffer.data(), iCount));
        // On failure the count stays at the capacity, so it must not be read as a length.
        EXPECT_EQ(iCount, c.iCapacity);
        EXPECT_EQ(buffer[c.iWrittenBeforeFailing], 0xEE) << "wrote past the capacity";
    }
    // A capacity of exactly the decoded size is enough.
    std::uint8_t exact[3];
    std::int32_t iCount = 3;
    EXPECT_TRUE(Base64Decode("Zm9v", exact, iCount));
    EXPECT_EQ(iCount, 3);
}

/*
 * Checks the AES class against published answers for all three key lengths, in both directions.
 * The hex text of one table is turned into bytes, and the length of the key picks the setter that
 * must run before a block is encrypted or decrypted. The other tests take rows of the same table
 * by index, to show that blocks do not affect each other, that a refused call leaves the output
 * alone and that a second key takes over from the first.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QByteArray>

#include "AESUnit.h"

namespace {

std::vector<std::uint8_t> Hex(const char* sHex)
{
    // fromHex skips characters that are not hex digits, so a typing error in the table shows up as
    // a shorter result, not as a failure here.
    const QByteArray bytes = QByteArray::fromHex(sHex);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// N must be no smaller than the decoded length, because the copy does not check it; a shorter key
// would leave zeros at the end.
template <std::size_t N>
std::array<std::uint8_t, N> KeyOf(const char* sHex)
{
    const auto bytes = Hex(sHex);
    std::array<std::uint8_t, N> key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// All values are hex text. Tests pick rows by index, so a new row belongs at the end of the table.
struct TKnownAnswer {
    const char* sName;
    const char* sKey;
    const char* sPlain;
    const char* sCipher;
};

// FIPS 197, appendices B and C.
const TKnownAnswer KnownAnswers[] = {
    {"appendix-b-128", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"appendix-c1-128", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"appendix-c2-192", "000102030405060708090a0b0c0d0e0f1011121314151617",
     "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"appendix-c3-256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

void SetKey(TAES& aes, const char* sKey)
{
    // The count is in bytes: 32 hex digits give 16 and so a 128-bit key.
    switch (Hex(sKey).size()) {
    case 16:
        aes.Set128Key(KeyOf<16>(sKey));
        break;
    case 24:
        aes.Set192Key(KeyOf<24>(sKey));
        break;
    default:
        aes.Set256Key(KeyOf<32>(sKey));
        break;
    }
}

} // namespace

TEST(AESUnit, Fips197KnownAnswersBothWays)
{
    for (const TKnownAnswer& row : KnownAnswers) {
        SCOPED_TRACE(row.sName);
        TAES aes;
        SetKey(aes, row.sKey);
        const auto plain = Hex(row.sPlain);
        std::vector<std::uint8_t> out(16);
        ASSERT_TRUE(aes.Encrypt(plain.data(), out.data(), 16));
        EXPECT_EQ(out, Hex(row.sCipher));
        std::vector<std::uint8_t> back(16);
        // Decrypts with the same object and no new call of SetKey, so one key has to serve both
        // directions.
        ASSERT_TRUE(aes.Decrypt(out.data(), back.data(), 16));
        EXPECT_EQ(back, plain);
    }
}

TEST(AESUnit, EcbTransformsEachBlockOnItsOwnInPlace)
{
    const TKnownAnswer& row = KnownAnswers[3];
    TAES aes;
    SetKey(aes, row.sKey);
    auto buffer = Hex(row.sPlain);
    buffer.insert(buffer.end(), buffer.begin(), buffer.end());
    buffer.insert(buffer.end(), buffer.begin(), buffer.begin() + 16);
    // Input and output are the same buffer. Three equal plain blocks must give three equal cipher
    // blocks, which any chaining between them would prevent.
    ASSERT_TRUE(aes.Encrypt(buffer.data(), buffer.data(), 48));
    const auto cipher = Hex(row.sCipher);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 16 * k, buffer.begin() + 16 * k + 16),
                  cipher)
            << "block " << k;
    ASSERT_TRUE(aes.Decrypt(buffer.data(), buffer.data(), 48));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 32, buffer.end()), Hex(row.sPlain));
}

TEST(AESUnit, RefusesWithoutKeyOrWithBadSizeAndWritesNothing)
{
    struct TCase {
        const char* sName;
        bool bKey;
        std::int32_t iSize;
    };
    // The row without a key has a valid size, so only the missing key can cause its refusal.
    const TCase cases[] = {
        {"no-key", false, 16}, {"size-0", true, 0},          {"size-15", true, 15},
        {"size-17", true, 17}, {"size-negative", true, -16},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sName);
        TAES aes;
        if (c.bKey)
            SetKey(aes, KnownAnswers[1].sKey);
        std::vector<std::uint8_t> in(32, 0x11);
        // Both buffers hold 32 bytes, so even size 17 stays inside them, and the fill value makes
        // a stray write visible.
        std::vector<std::uint8_t> out(32, 0xAA);
        EXPECT_FALSE(aes.Encrypt(in.data(), out.data(), c.iSize));
        EXPECT_FALSE(aes.Decrypt(in.data(), out.data(), c.iSize));
        EXPECT_EQ(out, std::vector<std::uint8_t>(32, 0xAA));
    }
}

TEST(AESUnit, NewKeyReplacesTheOld)
{
    TAES aes;
    SetKey(aes, KnownAnswers[1].sKey);
    // The second key is also longer, 192 bits after 128. Both rows share one plain text, so
    // anything left of the first key would change the result.
    SetKey(aes, KnownAnswers[2].sKey);
    const auto plain = Hex(KnownAnswers[2].sPlain);
    std::vector<std::uint8_t> out(16);
    ASSERT_TRUE(aes.Encrypt(plain.data(), out.data(), 16));
    EXPECT_EQ(out, Hex(KnownAnswers[2].sCipher));
}

/*
 * Pins down the stored form of passwords, which must stay the same for texts already saved to
 * open. Lengths, key building and decryption are checked through the unit, and one test compares
 * its output with a second computation made here directly on OpenSSL. The key is the filler with
 * the user name laid over its front, so several tests change one of the two and look at what
 * follows.
 */
#include <gtest/gtest.h>

#include <vector>

#include <openssl/evp.h>

#include "Base64Unit.h"
#include "PasswordUnit.h"
#include "QtPrinters.h"

namespace {

QString Repeat(QChar c, int n) { return QString(n, c); }

// The stored form computed without the unit: UTF-16LE, zero-padded past the
// end, AES-256-ECB under the key, base64.
QString ReferenceStoredText(const T256Key& key, const QString& sPassword)
{
    // Rounds up so that at least one zero unit follows the text: 15 units are 30 bytes and fit 32,
    // while 16 fill 32 exactly and get 64.
    std::vector<std::uint8_t> buffer((2 * sPassword.size() / 32 + 1) * 32, 0);
    for (qsizetype i = 0; i < sPassword.size(); ++i) {
        // Low byte first: U+20AC becomes AC 20.
        buffer[2 * i] = sPassword[i].unicode() & 0xFF;
        buffer[2 * i + 1] = sPassword[i].unicode() >> 8;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key.data(), nullptr);
    // The buffer is whole blocks already, so no padding block is wanted and the update call alone
    // writes the full result, in place.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int iOut = 0;
    EVP_EncryptUpdate(ctx, buffer.data(), &iOut, buffer.data(), static_cast<int>(buffer.size()));
    EVP_CIPHER_CTX_free(ctx);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(buffer.data()), buffer.size()).toBase64());
}

} // namespace

TEST(PasswordUnit, StoredLengthFollowsPasswordLength)
{
    // Lengths on both sides of each step. 31 units take 64 bytes and 88 characters; 32 need a
    // third 32-byte piece for the closing zeros, so 96 bytes and 128 characters.
    const std::pair<int, int> rows[] = {{0, 44},  {15, 44},  {16, 88},
                                        {31, 88}, {32, 128}, {47, 128}};
    for (const auto& [iUnits, iChars] : rows) {
        SCOPED_TRACE(iUnits);
        const QString sPassword = Repeat('p', iUnits);
        const QString sStored = EncryptPassword("admin", sPassword);
        EXPECT_EQ(sStored.size(), iChars);
        EXPECT_EQ(DecryptPassword("admin", sStored), sPassword);
    }
}

TEST(PasswordUnit, MatchesTheFormatComputedIndependently)
{
    T256Key key = DefaultKeyFiller();
    const QString sUser = QStringLiteral("op\u00e9rateur");
    // The nine units replace bytes 0 to 8 by their low bytes, E9 for the accented letter; bytes 9
    // to 31 stay the filler's.
    for (qsizetype i = 0; i < sUser.size(); ++i)
        key[i] = sUser[i].unicode() & 0xFF;
    const QString sPassword = QStringLiteral("Pa\u00dfwort-\u20ac");
    EXPECT_EQ(EncryptPassword(sUser, sPassword), ReferenceStoredText(key, sPassword));
}

// A zero unit marks the end of the text in the stored form, hence the limit in the name. The last
// row is 80 bytes of FF, the furthest from that mark.
TEST(PasswordUnit, RoundTripsAnyTextWithoutZeroUnits)
{
    const QString rows[] = {
        QStringLiteral("s3cret"),
        QStringLiteral("P\u00e4ssw\u00f6rd \u00df\u00e9\u00e8"),
        QStringLiteral("\u4e2d\u6587\u5bc6\u7801"),
        QString::fromUtf8("emoji \xF0\x9F\x98\x80 and \xF0\x9F\x94\x91"), // surrogate pairs
        QStringLiteral("  blanks at both ends  "),
        Repeat(QChar(0xFFFF), 40),
    };
    for (const QString& sPassword : rows) {
        SCOPED_TRACE(sPassword.toStdString());
        EXPECT_EQ(DecryptPassword("Administrator", EncryptPassword("Administrator", sPassword)),
                  sPassword);
    }
}

TEST(PasswordUnit, KeyRule)
{
    // 32 units fill the key, so whatever follows them has no effect.
    const QString sLong = Repeat('u', 32);
    EXPECT_EQ(BuildPasswordKey(sLong), BuildPasswordKey(sLong + "anything after"));
    EXPECT_EQ(BuildPasswordKey("ADMIN"),
              BuildPasswordKey(QStringLiteral("\u0141\u0144\u024D\u0149\u024E")));
    EXPECT_NE(BuildPasswordKey("admin"), BuildPasswordKey("Admin"));
    EXPECT_EQ(BuildPasswordKey(""), DefaultKeyFiller());

    // Byte 31 comes from the filler for "admin" but is covered by a name of 32 units, so the
    // change shows in the first key and not in the second.
    TKeyFiller other = DefaultKeyFiller();
    other[31] ^= 1;
    EXPECT_NE(BuildPasswordKey("admin", other), BuildPasswordKey("admin"));
    EXPECT_EQ(BuildPasswordKey(sLong, other), BuildPasswordKey(sLong));

    // The same key both ways means the stored text of one name opens with the other.
    const QString sStored = EncryptPassword(sLong + "x", "pw");
    EXPECT_EQ(DecryptPassword(sLong + "y", sStored), "pw");
}

TEST(PasswordUnit, StoredTextWithBlanksAndLineBreaksDecryptsTheSame)
{
    const QString sStored = EncryptPassword("admin", "correct horse battery");
    QString sSpread;
    for (qsizetype i = 0; i < sStored.size(); ++i) {
        sSpread += sStored[i];
        // Breaks come after positions 3, 10, 17 and so on, in turn a line break and blanks. Seven
        // does not divide by four, so they also fall inside base64 groups.
        if (i % 7 == 3)
            sSpread += (i % 2 ? QStringLiteral("\r\n") : QStringLiteral(" \t"));
    }
    EXPECT_EQ(DecryptPassword("admin", sSpread), "correct horse battery");
}

TEST(PasswordUnit, DamagedOrForeignStoredTextGivesNoError)
{
    EXPECT_EQ(DecryptPassword("admin", ""), "");
    EXPECT_EQ(DecryptPassword("admin", "not base64 at all!"), "");
    // Bytes that are not whole cipher blocks are not shown as a password.
    EXPECT_EQ(DecryptPassword("admin", "cGFzc3dvcmQ="), "");
    const QString sStored = EncryptPassword("admin", "secret");
    // A wrong name gives another key, and nothing in the stored form reveals that: the result is
    // some other text and not an error.
    EXPECT_NE(DecryptPassword("someone else", sStored), "secret");
}

TEST(PasswordUnit, EncryptionIsDeterministicAndHidesThePassword)
{
    const QString sStored = EncryptPassword("admin", "hunter2");
    // No random part goes in, so equal input gives equal text; the exact comparisons in these
    // tests rest on this.
    EXPECT_EQ(sStored, EncryptPassword("admin", "hunter2"));
    EXPECT_NE(sStored, EncryptPassword("admin", "hunter3"));
    EXPECT_NE(sStored, EncryptPassword("root", "hunter2"));
    EXPECT_FALSE(sStored.contains("hunter2"));
    std::vector<std::uint8_t> raw(64);
    // Goes in as the room in raw and is read afterwards as the number of bytes decoded.
    std::int32_t iCount = 64;
    ASSERT_TRUE(Base64Decode(sStored, raw.data(), iCount));
    const std::string sRaw(raw.begin(), raw.begin() + iCount);
    // The length is given because the literal holds zeros, at the first of which a plain
    // construction would stop.
    EXPECT_EQ(sRaw.find(std::string("h\0u\0n\0t\0e\0r\0", 12)), std::string::npos);
}

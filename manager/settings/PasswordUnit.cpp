/*
 * Turns a password into storable text and back under a key built from the user name and a filler.
 * Reading a text back needs the filler used for writing and a name that gives the same key.
 * Working buffers and keys are overwritten by destructors, so this also happens when an exception
 * leaves a function. A cipher failure throws while encrypting but gives an empty string while
 * decrypting.
 */
#include "PasswordUnit.h"

#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>

#include "Base64Unit.h"

namespace {

// The documented default; administrators may replace it (KeyFillerFile.h).
constexpr TKeyFiller DefaultFiller = {
    0x93, 0xFC, 0x8A, 0x2A, 0xC0, 0x47, 0x89, 0x88, 0x04, 0xD4, 0x6C, 0xEB, 0xE2, 0x6E, 0x41, 0x7E,
    0xEB, 0xC4, 0xE3, 0x47, 0xAF, 0x89, 0xAC, 0x8D, 0xD2, 0x47, 0x2C, 0x28, 0x39, 0x3A, 0x3D, 0xC0};

// Plain passwords and keys pass through these; wipe them before release.
class TSecretBuffer {
public:
    explicit TSecretBuffer(std::size_t iSize) : poData(iSize, 0) {}
    ~TSecretBuffer() { OPENSSL_cleanse(poData.data(), poData.size()); }
    std::uint8_t* Data() { return poData.data(); }
    std::int32_t Size() const { return static_cast<std::int32_t>(poData.size()); }

private:
    std::vector<std::uint8_t> poData;
};

// Holds a reference, so it must be declared after the key it wipes: locals are destroyed in
// reverse order, and the key has to outlive it.
class TKeyWiper {
public:
    explicit TKeyWiper(T256Key& key) : Key(key) {}
    ~TKeyWiper() { OPENSSL_cleanse(Key.data(), Key.size()); }

private:
    T256Key& Key;
};

// Goes strictly past the length: 0 gives 32, 31 gives 32 and 32 gives 64. At least one spare byte
// therefore follows the content. The limit keeps the result within int32.
std::int32_t RoundUpPast(qsizetype iBytes)
{
    if (iBytes > (INT32_MAX / 2) - 32)
        throw std::length_error("password too long");
    return static_cast<std::int32_t>((iBytes / 32 + 1) * 32);
}

} // namespace

const TKeyFiller& DefaultKeyFiller() { return DefaultFiller; }

T256Key BuildPasswordKey(const QString& UserName, const TKeyFiller& Filler)
{
    T256Key key;
    // For the name "bob" bytes 0 to 2 come from the name and bytes 3 to 31 from the same positions
    // of the filler.
    for (qsizetype i = 0; i < 32; ++i)
        key[i] = i < UserName.size() ? static_cast<std::uint8_t>(UserName[i].unicode() & 0xFF)
                                     : Filler[i];
    return key;
}

QString EncryptPassword(const QString& UserName, const QString& Password, const TKeyFiller& Filler)
{
    TAES aes;
    TSecretBuffer buffer(RoundUpPast(2 * Password.size()));
    for (qsizetype i = 0; i < Password.size(); ++i) {
        const char16_t iUnit = Password[i].unicode();
        buffer.Data()[2 * i] = static_cast<std::uint8_t>(iUnit & 0xFF);
        buffer.Data()[2 * i + 1] = static_cast<std::uint8_t>(iUnit >> 8);
    }
    T256Key key = BuildPasswordKey(UserName, Filler);
    TKeyWiper wipeKey(key);
    aes.Set256Key(key);
    // Never hand out the buffer unencrypted.
    if (!aes.Encrypt(buffer.Data(), buffer.Data(), buffer.Size()))
        throw std::runtime_error("password encryption failed");
    return Base64Encode(buffer.Data(), buffer.Size());
}

QString DecryptPassword(const QString& UserName, const QString& StoredText,
                        const TKeyFiller& Filler)
{
    TAES aes;
    T256Key key = BuildPasswordKey(UserName, Filler);
    TKeyWiper wipeKey(key);
    // Base64 text is longer than the bytes it stands for, so a buffer sized past the text has room
    // for them.
    TSecretBuffer buffer(RoundUpPast(StoredText.size()));
    std::int32_t iCount = buffer.Size();
    Base64Decode(StoredText, buffer.Data(), iCount);
    aes.Set256Key(key);
    // Bytes the cipher cannot take are damage, not a password.
    if (!aes.Decrypt(buffer.Data(), buffer.Data(), iCount))
        return QString();
    // A zero code unit always follows: the decoded bytes end short of the buffer.
    const std::uint8_t* pData = buffer.Data();
    QString sPassword;
    for (std::int32_t i = 0; i + 1 < buffer.Size(); i += 2) {
        // Low byte first, as EncryptPassword wrote it: 0x41, 0x00 gives "A". A zero unit inside a
        // password would end it here.
        const char16_t iUnit = static_cast<char16_t>(pData[i] | (pData[i + 1] << 8));
        if (iUnit == 0)
            break;
        sPassword += QChar(iUnit);
    }
    return sPassword;
}

/*
 * Runs AES through two libcrypto contexts, one keyed for encrypting and one for decrypting. The
 * three public key setters all lead to SetKey, which has to succeed before Encrypt or Decrypt will
 * work. Those two share Transform and differ only in the context they hand it.
 */
#include "AESUnit.h"

#include <new>

#include <openssl/evp.h>

TAES::TAES() : m_Ke(EVP_CIPHER_CTX_new()), m_Kd(EVP_CIPHER_CTX_new())
{
    // A destructor does not run when its constructor throws, so both are freed here; freeing a
    // null context does nothing.
    if (!m_Ke || !m_Kd) {
        EVP_CIPHER_CTX_free(m_Ke);
        EVP_CIPHER_CTX_free(m_Kd);
        throw std::bad_alloc();
    }
}

TAES::~TAES()
{
    // Freeing a context wipes the round keys it holds.
    EVP_CIPHER_CTX_free(m_Ke);
    EVP_CIPHER_CTX_free(m_Kd);
}

void TAES::Set128Key(const T128Key& sKey) { SetKey(sKey.data(), 16); }
void TAES::Set192Key(const T192Key& sKey) { SetKey(sKey.data(), 24); }
void TAES::Set256Key(const T256Key& sKey) { SetKey(sKey.data(), 32); }

void TAES::SetKey(const std::uint8_t* sKey, int iKeyLength)
{
    // Cleared first, so a failed key change leaves the object refusing data rather than working
    // with a half-set key.
    m_bKeyInit = false;
    const EVP_CIPHER* poCipher = iKeyLength == 16   ? EVP_aes_128_ecb()
                                 : iKeyLength == 24 ? EVP_aes_192_ecb()
                                                    : EVP_aes_256_ecb();
    EVP_CIPHER_CTX_reset(m_Ke);
    EVP_CIPHER_CTX_reset(m_Kd);
    // With padding left on, decryption would hold back the last block and the output count would
    // not match in Transform.
    if (EVP_EncryptInit_ex(m_Ke, poCipher, nullptr, sKey, nullptr) != 1 ||
        EVP_DecryptInit_ex(m_Kd, poCipher, nullptr, sKey, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(m_Ke, 0) != 1 || EVP_CIPHER_CTX_set_padding(m_Kd, 0) != 1)
        return;
    m_keylength = iKeyLength;
    m_blockSize = 16;
    // Gives 10, 12 or 14 rounds; for a 32-byte key, 32 / 4 + 6 = 14.
    m_iROUNDS = iKeyLength / 4 + 6;
    m_bKeyInit = true;
}

bool TAES::Encrypt(const std::uint8_t* sInData, std::uint8_t* sOutData, std::int32_t iSize)
{
    return Transform(m_Ke, sInData, sOutData, iSize);
}

bool TAES::Decrypt(const std::uint8_t* sInData, std::uint8_t* sOutData, std::int32_t iSize)
{
    return Transform(m_Kd, sInData, sOutData, iSize);
}

bool TAES::Transform(EVP_CIPHER_CTX* poContext, const std::uint8_t* sInData, std::uint8_t* sOutData,
                     std::int32_t iSize)
{
    if (!m_bKeyInit || iSize <= 0 || iSize % m_blockSize != 0)
        return false;
    for (std::int32_t iOffset = 0; iOffset < iSize; iOffset += m_blockSize) {
        int iOut = 0;
        // If a block fails, the blocks before it are already in sOutData.
        if (EVP_CipherUpdate(poContext, sOutData + iOffset, &iOut, sInData + iOffset,
                             m_blockSize) != 1 ||
            iOut != m_blockSize)
            return false;
    }
    return true;
}

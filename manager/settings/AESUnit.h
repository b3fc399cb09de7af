#pragma once

#include <array>
#include <cstdint>

// libcrypto's cipher context, kept out of the callers' includes.
struct evp_cipher_ctx_st;

using T128Key = std::array<std::uint8_t, 16>;
using T192Key = std::array<std::uint8_t, 24>;
using T256Key = std::array<std::uint8_t, 32>;

// AES block cipher in ECB mode: every 16-byte block is transformed on its
// own. The block transform is libcrypto's; this class only adds the key
// handling and the size checks the password protection relies on.
class TAES {
public:
    TAES();
    ~TAES();
    TAES(const TAES&) = delete;
    TAES& operator=(const TAES&) = delete;

    void Set128Key(const T128Key& sKey);
    void Set192Key(const T192Key& sKey);
    void Set256Key(const T256Key& sKey);

    // Both refuse (false, nothing written) without a key, for size 0 and
    // for a size that is not a multiple of 16. In and out may be the same.
    bool Encrypt(const std::uint8_t* sInData, std::uint8_t* sOutData, std::int32_t iSize);
    bool Decrypt(const std::uint8_t* sInData, std::uint8_t* sOutData, std::int32_t iSize);

private:
    void SetKey(const std::uint8_t* sKey, int iKeyLength);
    bool Transform(evp_cipher_ctx_st* poContext, const std::uint8_t* sInData,
                   std::uint8_t* sOutData, std::int32_t iSize);

    bool m_bKeyInit = false;
    int m_keylength = 0;
    int m_blockSize = 16;
    int m_iROUNDS = 0;
    // Round keys live inside the two contexts, expanded once per key.
    evp_cipher_ctx_st* m_Ke = nullptr;
    evp_cipher_ctx_st* m_Kd = nullptr;
};

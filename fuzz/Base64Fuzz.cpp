// Base64 as the password store reads it. The input is read as UTF-16 code
// units (two bytes each), since only their low byte is looked at. What
// decodes encodes to a text that decodes to the same bytes; any bytes
// encoded decode to themselves; a buffer one byte short fails untouched.

#include "Base64Unit.h"
#include "Require.h"
#include "Utf16Input.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Decoded(const QString& sText, bool& bDecoded)
{
    std::vector<uint8_t> bytes(size_t(sText.size()) + 1);
    int32_t iCount = int32_t(bytes.size());
    bDecoded = Base64Decode(sText, bytes.data(), iCount);
    bytes.resize(bDecoded ? size_t(iCount) : 0);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString sText = QString::fromStdU16String(Utf16Units(Data, Size));

    bool bDecoded = false;
    const std::vector<uint8_t> bytes = Decoded(sText, bDecoded);
    Require(bDecoded, "a buffer as long as the text was too short");
    Require(bytes.size() <= size_t(sText.size()) * 3 / 4, "more bytes than the text can hold");

    const QString sEncoded = Base64Encode(bytes.data(), int32_t(bytes.size()));
    Require(sEncoded.size() == qsizetype((bytes.size() + 2) / 3 * 4), "encoded length");
    Require(Decoded(sEncoded, bDecoded) == bytes && bDecoded,
            "decoded bytes encoded do not decode to themselves");

    Require(Decoded(Base64Encode(Data, int32_t(Size)), bDecoded) ==
                std::vector<uint8_t>(Data, Data + Size),
            "the input encoded does not decode to itself");

    if (!bytes.empty()) {
        std::vector<uint8_t> shortBuffer(bytes.size() - 1, 0xAA);
        int32_t iCount = int32_t(shortBuffer.size());
        Require(!Base64Decode(sText, shortBuffer.data(), iCount) &&
                    iCount == int32_t(bytes.size() - 1),
                "a buffer one byte short did not fail, or its count changed");
    }
    return 0;
}

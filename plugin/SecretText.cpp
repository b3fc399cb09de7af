#include "SecretText.h"

#include "Utf.h"

#include <cstring>

namespace vantor {

namespace {
// The most UTF-8 bytes one UTF-16 unit becomes.
constexpr size_t kUtf8PerUnit = 3;
} // namespace

void WipeString(std::string& Text)
{
    // explicit_bzero: a store to memory that is freed next must not be dropped.
    ::explicit_bzero(Text.data(), Text.capacity());
    Text.clear();
}

void WipeString(std::u16string& Text)
{
    ::explicit_bzero(Text.data(), Text.capacity() * sizeof(char16_t));
    Text.clear();
}

void TSecretText::Assign(std::string_view Bytes)
{
    Wipe();
    sBytes.reserve(Bytes.size());
    sBytes.assign(Bytes);
}

void TSecretText::AssignUtf16(std::u16string_view Text)
{
    Wipe();
    sBytes.reserve(Text.size() * kUtf8PerUnit);
    AppendUtf16AsUtf8(sBytes, Text);
}

void TSecretText::Wipe() { WipeString(sBytes); }

} // namespace vantor

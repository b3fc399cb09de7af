#pragma once
// UTF-8 <-> UTF-16 for the plug-in's boundary. Malformed input never fails:
// each bad sequence becomes U+FFFD, as every tolerant decoder does.

#include <string>
#include <string_view>

namespace vantor {

std::u16string Utf8ToUtf16(std::string_view Text);
void AppendUtf8AsUtf16(std::u16string& Out, std::string_view Text);
void AppendCodePointAsUtf16(std::u16string& Out, char32_t Code);
std::string Utf16ToUtf8(std::u16string_view Text);
void AppendUtf16AsUtf8(std::string& Out, std::u16string_view Text);
// Code must be a scalar value (no surrogate, at most U+10FFFF).
void AppendCodePointAsUtf8(std::string& Out, char32_t Code);
// Each byte becomes one character (the action name crosses this way).
std::u16string BytesToUtf16(std::string_view Text);
// Compares letters A-Z without regard to case; every other character exactly.
bool SameTextIgnoringCase(std::u16string_view A, std::u16string_view B);

} // namespace vantor

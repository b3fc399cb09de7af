// The one UTF-8 decoder: every valid form, and one replacement for each
// malformed sequence, resuming after its longest valid beginning.

#include "sshlink/Utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs NextCodePoint over short byte strings and compares the whole list of results with a table.
// The decoder moves the index itself, so one call's end is the next one's start. Malformed input
// appears as kBad, once per sequence.
struct TDecodeCase {
    const char* sName;
    std::string_view Bytes;
    std::vector<char32_t> Codes; // kBad: a malformed sequence
};

// Lies above 0x10FFFF, so no decoded character can equal it.
constexpr char32_t kBad = 0xFFFFFFFF;

// A cut-off but valid beginning such as E2 82 counts once; C0, or ED before A0, fails at once, so
// each byte counts alone.
const TDecodeCase kCases[] = {
    {"ascii", "Ab", {U'A', U'b'}},
    {"two-byte", "\xC3\xBC", {0xFC}},
    {"three-byte", "\xE2\x82\xAC", {0x20AC}},
    {"four-byte", "\xF0\x9F\x98\x80", {0x1F600}},
    {"highest-code-point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
    {"lone-continuation", "a\x80z", {U'a', kBad, U'z'}},
    {"truncated-at-end", "a\xE2\x82", {U'a', kBad}},
    {"truncated-before-ascii", "\xE2\x82z", {kBad, U'z'}},
    {"overlong-two-byte", "\xC0\xAF", {kBad, kBad}},
    {"overlong-three-byte", "\xE0\x80\x80", {kBad, kBad, kBad}},
    {"encoded-surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}},
    {"beyond-unicode", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
    {"invalid-lead-byte", "\xFF", {kBad}},
};

TEST(Utf8, DecodesValidFormsAndMarksEachMalformedSequence)
{
    for (const TDecodeCase& c : kCases) {
        std::vector<char32_t> codes;
        for (size_t i = 0; i < c.Bytes.size();) {
            const size_t before = i;
            char32_t code = 0;
            const bool valid = sshlink::NextCodePoint(c.Bytes, i, code);
            // Stops the test if the index stands still, which would loop forever.
            ASSERT_GT(i, before) << c.sName;
            EXPECT_EQ(code == sshlink::kReplacementCharacter, !valid) << c.sName;
            codes.push_back(valid ? code : kBad);
        }
        EXPECT_EQ(codes, c.Codes) << c.sName;
    }
}

} // namespace

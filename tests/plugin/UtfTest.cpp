/*
 * Checks the conversions between UTF-8, UTF-16 and plain bytes, and the comparison that ignores
 * case. One table serves both directions: its byte strings are decoded, and the rows with valid
 * text are encoded again.
 */
#include "Utf.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

struct TDecodeCase {
    const char* sName;
    std::string_view Bytes;
    std::u16string_view Expected;
};

// A sequence cut short gives one U+FFFD for all its bytes, as with E2 82 before z. Where the
// second byte can't follow the lead, each byte gets its own, so E0 80 80 gives three.
const TDecodeCase kDecodeCases[] = {
    {"ascii", "LocalHost", u"LocalHost"},
    {"two-byte", "J\xC3\xBCrgen", u"J\u00FCrgen"},
    {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
    {"four-byte-surrogate-pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"lone-continuation", "a\x80z", u"a\uFFFDz"},
    {"truncated-at-end", "a\xE2\x82", u"a\uFFFD"},
    {"truncated-before-ascii", "\xE2\x82z", u"\uFFFDz"},
    {"overlong-slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"overlong-three-byte", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"encoded-surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"beyond-unicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"invalid-lead-byte", "\xFF", u"\uFFFD"},
    {"highest-code-point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
};

TEST(Utf, DecodesValidAndReplacesMalformedSequences)
{
    for (const TDecodeCase& c : kDecodeCases)
        EXPECT_EQ(Utf8ToUtf16(c.Bytes), c.Expected) << c.sName;
}

TEST(Utf, EncodingRoundTripsValidText)
{
    // Rows holding U+FFFD are skipped, since the malformed bytes can't be recovered from it.
    for (const TDecodeCase& c : kDecodeCases)
        if (c.Expected.find(u'\uFFFD') == std::u16string_view::npos) {
            EXPECT_EQ(Utf16ToUtf8(c.Expected), c.Bytes) << c.sName;
        }
}

TEST(Utf, LoneSurrogateEncodesAsReplacement)
{
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(Utf, BytesBecomeCharactersOneByOne)
{
    // Each byte becomes the code unit of the same value, so C3 BC stays two characters and is not
    // decoded to one.
    EXPECT_EQ(BytesToUtf16("L\xC3\xBC"), (std::u16string{u'L', char16_t(0xC3), char16_t(0xBC)}));
}

TEST(Utf, CaseIgnoredForLettersOnly)
{
    EXPECT_TRUE(SameTextIgnoringCase(u"localHOST", u"LocalHost"));
    // A trailing blank counts as a difference.
    EXPECT_FALSE(SameTextIgnoringCase(u"LocalHost ", u"LocalHost"));
    EXPECT_FALSE(SameTextIgnoringCase(u"LIST_", u"LIST@"));
}

} // namespace
} // namespace vantor

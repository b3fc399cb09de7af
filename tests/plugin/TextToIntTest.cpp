/*
 * Runs a table of UTF-16 texts through TextToInt, then checks that IdFromInt turns the signed
 * results back into the unsigned ids.
 */
#include "TextToInt.h"

#include <gtest/gtest.h>

#include <optional>

namespace vantor {
namespace {

struct TCase {
    const char* sName;
    std::u16string_view Text;
    // No value means the number is out of range; a text without digits gives 0 instead.
    std::optional<int32_t> Expected;
};

// Accepted numbers run from -2147483648 to 4294967295, and those above INT32_MAX keep their 32
// bits: 3000000000 is stored as -1294967296. Anything further out must yield no value, not a
// wrapped one, or 4294967297 would pass for id 1. A minus counts only in front, so a second one
// ends the number.
const TCase kCases[] = {
    {"empty", u"", 0},
    {"blanks-around", u" 42 ", 42},
    {"stops-at-full-stop", u"12.9", 12},
    {"three-point-zero", u"3.0", 3},
    {"group-separator-dropped", u"1,234", 1234},
    {"minus-inside-ends-number", u"5-3", 5},
    {"double-minus", u"--5", 0},
    {"letters-only", u"abc", 0},
    {"letters-dropped", u"a1b2", 12},
    {"plus-dropped", u"+7", 7},
    {"minus-one", u"-1", -1},
    {"lone-minus", u"-", 0},
    {"leading-zeros", u"0000000000000000000012", 12},
    {"int32-min", u"-2147483648", INT32_MIN},
    {"uint32-max-is-minus-one", u"4294967295", -1},
    {"above-int32-max-kept-as-id", u"3000000000", static_cast<int32_t>(3000000000u)},
    {"just-beyond-32-bits", u"4294967296", std::nullopt},
    {"wraps-to-one", u"4294967297", std::nullopt},
    {"below-int32-min", u"-2147483649", std::nullopt},
    {"huge", u"99999999999999999999999", std::nullopt},
    {"digits-after-full-stop-ignored", u"7.99999999999", 7},
    {"non-ascii-digits-dropped", u"\u0661\u06622", 2},
};

TEST(TextToInt, ConvertsAsTheManagerSendsIds)
{
    for (const TCase& c : kCases)
        EXPECT_EQ(TextToInt(c.Text), c.Expected) << c.sName;
}

TEST(TextToInt, NegativeOneIsTheHighestId)
{
    EXPECT_EQ(IdFromInt(*TextToInt(u"-1")), 0xFFFFFFFFu);
    EXPECT_EQ(IdFromInt(*TextToInt(u"3000000000")), 3000000000u);
}

} // namespace
} // namespace vantor

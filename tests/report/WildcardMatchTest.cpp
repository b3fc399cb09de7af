/*
 * Checks wildcard matching in two ways: a table of patterns with known answers, and a comparison
 * with a simple recursive matcher on generated input. "*" stands for any run of characters,
 * including none, "?" for exactly one, and the whole text has to match. Letters compare ignoring
 * case for a to z only. An empty pattern matches any text, a special rule the recursive matcher
 * does not share.
 */
#include "report/WildcardMatch.h"
#include "ReportFixtures.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

struct TWildcardCase {
    const char* sName;
    const char16_t* sPattern;
    const char16_t* sText;
    bool bMatch;
};

// Two rows guard the limits of case folding: "[" and "{" lie 32 apart, just like "A" and "a", and
// must still differ, as must the accented letters. In "backtrack-over-partial" the first "*" takes
// one "a", "ab" matches, and the second "*" takes "xaby" before the final "c".
const TWildcardCase kCases[] = {
    {"empty-pattern-matches-text", u"", u"anything", true},
    {"empty-pattern-matches-empty", u"", u"", true},
    {"double-star-matches-empty", u"**", u"", true},
    {"double-star-matches-text", u"**", u"SRV1", true},
    {"star-matches-empty", u"*", u"", true},
    {"contains-ignores-case", u"*srv*", u"SRV1", true},
    {"contains-missing", u"*srv*", u"host1", false},
    {"accent-not-folded", u"*\u00C9*", u"\u00E9", false},
    {"accent-equal", u"*\u00E9*", u"caf\u00E9", true},
    {"question-one-char", u"a?c", u"abc", true},
    {"question-folds-literal", u"a?c", u"AXC", true},
    {"question-needs-a-char", u"a?c", u"ac", false},
    {"anchored-at-end", u"a?c", u"abcd", false},
    {"prefix-star-single", u"a*", u"a", true},
    {"prefix-star-more", u"a*", u"A-1", true},
    {"prefix-star-wrong-start", u"a*", u"ba", false},
    {"suffix-dll-upper", u"*.dll", u"Plugin.DLL", true},
    {"suffix-dll-lower", u"*.dll", u"x.dll", true},
    {"suffix-dll-not-last", u"*.dll", u"x.dll.bak", false},
    {"suffix-so", u"*.so", u"libbrowser.so", true},
    {"backtrack-over-partial", u"*ab*c", u"aabxabyc", true},
    {"backtrack-fails", u"*ab*c", u"aabxaby", false},
    {"star-then-question", u"*?", u"", false},
    {"star-then-question-one", u"*?", u"x", true},
    {"no-wildcards-exact", u"abc", u"ABC", true},
    {"no-wildcards-shorter-text", u"abc", u"ab", false},
    {"only-a-to-z-fold", u"[", u"{", false},
    {"literal-star-in-text", u"a*", u"a*b", true},
    {"text-longer-no-star", u"a", u"", false},
};

class WildcardMatchTest : public ::testing::TestWithParam<TWildcardCase> {};

TEST_P(WildcardMatchTest, Matches)
{
    const TWildcardCase& c = GetParam();
    EXPECT_EQ(WildcardMatch(QStringView(c.sPattern), QStringView(c.sText)), c.bMatch)
        << "pattern " << QString::fromUtf16(c.sPattern).toStdString() << " text "
        << QString::fromUtf16(c.sText).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, WildcardMatchTest, ::testing::ValuesIn(kCases),
                         ReportFixtures::CaseName());

// The greedy scan must agree with the plain recursive definition.
bool RecursiveMatch(QStringView p, QStringView t)
{
    auto fold = [](QChar c) { return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c; };
    if (p.isEmpty())
        return t.isEmpty();
    // The star is handled before the test for empty text, since "**" has to match "". The loop
    // includes j == t.size() so that a star can take all the remaining text.
    if (p.front() == u'*') {
        for (qsizetype j = 0; j <= t.size(); ++j)
            if (RecursiveMatch(p.mid(1), t.mid(j)))
                return true;
        return false;
    }
    if (t.isEmpty())
        return false;
    if (p.front() != u'?' && fold(p.front()) != fold(t.front()))
        return false;
    return RecursiveMatch(p.mid(1), t.mid(1));
}

TEST(WildcardMatchProperty, AgreesWithRecursiveDefinition)
{
    const char16_t alphabet[] = u"aAb*?";
    // A fixed seed gives the same pairs on each run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the upper bits are used because the low bits of such a
    // generator repeat quickly.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int n = 0; n < 20000; ++n) {
        QString p, t;
        // Patterns have 1 to 6 characters, never 0, because the two matchers differ on an empty
        // pattern. Short lengths also keep the recursion cheap.
        const int lp = 1 + int(next() % 6), lt = int(next() % 7);
        for (int i = 0; i < lp; ++i)
            p += QChar(alphabet[next() % 5]);
        for (int i = 0; i < lt; ++i)
            t += QChar(alphabet[next() % 3]);
        ASSERT_EQ(WildcardMatch(p, t), RecursiveMatch(p, t))
            << p.toStdString() << " / " << t.toStdString();
    }
}

} // namespace

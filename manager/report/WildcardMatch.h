#pragma once
// Whole-text match with "*" (any run, the empty run included) and "?" (one
// character). Letters a to z match without regard to case; every other code
// unit, accented letters included, must be equal. An empty pattern matches
// everything. Shared by the report filter and the browser plug-in host.
//
// Header-only on purpose: areas that only need this function take none of
// the model's code.

#include <QStringView>

inline bool WildcardMatch(QStringView sPattern, QStringView sText) noexcept
{
    if (sPattern.isEmpty())
        return true;
    auto fold = [](char16_t c) -> char16_t {
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    };
    const char16_t* p = reinterpret_cast<const char16_t*>(sPattern.utf16());
    const char16_t* t = reinterpret_cast<const char16_t*>(sText.utf16());
    const qsizetype np = sPattern.size();
    const qsizetype nt = sText.size();
    qsizetype i = 0, j = 0;
    // Greedy scan with a single back-track point: the last "*" seen and the
    // text position it currently swallows up to. Same result as trying every
    // split at every "*", without recursion or allocation.
    qsizetype iStar = -1, jStar = 0;
    // After a "*" followed by a plain character, the next try can only start
    // where the text holds that character.
    auto skipToCandidate = [&]() {
        if (i < np && p[i] != u'*' && p[i] != u'?') {
            const char16_t c = fold(p[i]);
            while (jStar < nt && fold(t[jStar]) != c)
                ++jStar;
        }
        j = jStar;
    };
    while (j < nt) {
        if (i < np && p[i] == u'*') {
            iStar = i++;
            jStar = j;
            skipToCandidate();
        } else if (i < np && (p[i] == u'?' || fold(p[i]) == fold(t[j]))) {
            ++i;
            ++j;
        } else if (iStar >= 0) {
            i = iStar + 1;
            ++jStar;
            skipToCandidate();
        } else {
            return false;
        }
    }
    while (i < np && p[i] == u'*')
        ++i;
    return i == np;
}

// The search's wildcard match, against a plain reference: a table of which
// pattern prefix matches which text prefix. The input is the pattern, a NUL
// byte, and the text.

#include "Require.h"
#include "report/WildcardMatch.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool ReferenceMatch(const QString& sPattern, const QString& sText)
{
    if (sPattern.isEmpty())
        return true;
    const qsizetype np = sPattern.size(), nt = sText.size();
    // matches[j]: pattern prefix of length i matches text prefix of length j.
    std::vector<char> matches(size_t(nt) + 1, 0), next(size_t(nt) + 1, 0);
    matches[0] = 1;
    for (qsizetype i = 0; i < np; ++i) {
        const char16_t p = sPattern.at(i).unicode();
        next.assign(next.size(), 0);
        for (qsizetype j = 0; j <= nt; ++j) {
            if (p == u'*')
                next[size_t(j)] = matches[size_t(j)] || (j > 0 && next[size_t(j) - 1]);
            else if (j > 0 && matches[size_t(j) - 1] &&
                     (p == u'?' || Fold(p) == Fold(sText.at(j - 1).unicode())))
                next[size_t(j)] = 1;
        }
        matches.swap(next);
    }
    return matches[size_t(nt)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view input(reinterpret_cast<const char*>(Data), Size);
    const size_t split = input.find('\0');
    if (split == std::string_view::npos)
        return 0;
    const QString sPattern = QString::fromUtf8(input.data(), qsizetype(split));
    const QString sText =
        QString::fromUtf8(input.data() + split + 1, qsizetype(input.size() - split - 1));
    const bool bMatch = WildcardMatch(sPattern, sText);
    // The reference costs pattern times text; long inputs are only run.
    if (sPattern.size() * sText.size() <= 1 << 20)
        Require(bMatch == ReferenceMatch(sPattern, sText), "the match differs from the reference");
    if (!sPattern.contains(u'*') && !sPattern.contains(u'?') && !sPattern.isEmpty())
        Require(WildcardMatch(sPattern, sPattern), "a plain pattern does not match itself");
    return 0;
}

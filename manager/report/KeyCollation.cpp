/*
 * Compares strings and builds sort keys whose order is meant to agree with that comparison. The
 * constructor picks one of two paths for the life of the object: QString's own case-insensitive
 * order under the C locale, QCollator under the others. Compare and SortKeyInto branch on the same
 * flag, so keys are comparable only when made by the same collation.
 */
#include "report/KeyCollation.h"

#include <QStringList>

#include <cstring>

TKeyCollation::TKeyCollation(const QLocale& locale) : poCollator(locale)
{
    poCollator.setCaseSensitivity(Qt::CaseInsensitive);
    bCodePointOrder = locale.language() == QLocale::C;
}

int TKeyCollation::Compare(QStringView a, QStringView b) const
{
    if (bCodePointOrder) {
        const int r = a.compare(b, Qt::CaseInsensitive);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    const int r = poCollator.compare(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

TSortKey TKeyCollation::SortKey(const QString& s) const
{
    TSortKey key;
    SortKeyInto(s, key);
    return key;
}

void TKeyCollation::SortKeyInto(const QString& s, TSortKey& key) const
{
    if (!bCodePointOrder) {
        key.oCollatorKey = poCollator.sortKey(s);
        return;
    }
    // A reused key may still hold a collator key, which TSortKey::compare would prefer to the
    // folded bytes.
    key.oCollatorKey.reset();
    // Case-folded UTF-16 units, big-endian: bytewise order is the order of
    // QString's case-insensitive comparison, and a prefix sorts first.
    key.sFoldedKey.resize(s.size() * 2);
    char* out = key.sFoldedKey.data();
    qsizetype n = 0;
    const qsizetype len = s.size();
    auto put = [&](char16_t u) {
        out[n++] = char(u >> 8);
        out[n++] = char(u & 0xFF);
    };
    for (qsizetype i = 0; i < len; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < 0x80) {
            put((c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < len && s.at(i + 1).isLowSurrogate()) {
            // The increment consumes the low surrogate as well: U+10400 folds to U+10428, stored
            // as D8 01 DC 28.
            const char32_t u = QChar::toCaseFolded(QChar::surrogateToUcs4(c, s.at(++i).unicode()));
            put(QChar::highSurrogate(u));
            put(QChar::lowSurrogate(u));
        } else {
            put(char16_t(QChar::toCaseFolded(char32_t(c))));
        }
    }
    key.sFoldedKey.truncate(n);
}

int TKeyCollation::IndexOf(const QStringList& list, QStringView s) const
{
    // A linear scan, so the first of several equal strings wins.
    for (int i = 0; i < list.size(); ++i)
        if (Equal(list.at(i), s))
            return i;
    return -1;
}

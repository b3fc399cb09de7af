#pragma once
// The one text comparison of the report control: case-insensitive under the
// user's locale. Every list of the control (header, rows, search columns,
// entries) finds and orders its strings with it.
//
// Sort keys are computed once per string and then compared bytewise, so a
// key is collated once however often it is compared. QCollator's own sort
// keys under the C locale are case-sensitive while its comparison is not, so
// in that locale the keys are built here from the case-folded code points,
// which orders exactly as QString's case-insensitive comparison.

#include <QByteArray>
#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <optional>

class TSortKey {
public:
    TSortKey() = default;
    int compare(const TSortKey& other) const
    {
        if (oCollatorKey && other.oCollatorKey)
            return oCollatorKey->compare(*other.oCollatorKey);
        const qsizetype n = std::min(sFoldedKey.size(), other.sFoldedKey.size());
        const int r =
            n ? std::memcmp(sFoldedKey.constData(), other.sFoldedKey.constData(), size_t(n)) : 0;
        if (r != 0)
            return r;
        return sFoldedKey.size() < other.sFoldedKey.size()   ? -1
               : sFoldedKey.size() > other.sFoldedKey.size() ? 1
                                                             : 0;
    }

private:
    friend class TKeyCollation;
    std::optional<QCollatorSortKey> oCollatorKey;
    QByteArray sFoldedKey;
};

class TKeyCollation {
public:
    explicit TKeyCollation(const QLocale& locale = QLocale());

    int Compare(QStringView a, QStringView b) const;
    bool Equal(QStringView a, QStringView b) const { return Compare(a, b) == 0; }
    TSortKey SortKey(const QString& s) const;
    // The same, written into a key whose buffer may be reused.
    void SortKeyInto(const QString& s, TSortKey& key) const;
    // Position of the first string of the list that compares equal, or -1.
    int IndexOf(const QStringList& list, QStringView s) const;
    QLocale Locale() const { return poCollator.locale(); }

private:
    QCollator poCollator;
    bool bCodePointOrder = false;
};

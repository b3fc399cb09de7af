#pragma once
// Texts and small text helpers of the report control.

#include <QString>
#include <QStringView>

namespace ReportText {

inline const QString kTargetColumn = QStringLiteral("TARGET");

} // namespace ReportText

// Removes leading and trailing characters whose code is 32 or less (blanks
// and control characters), unlike QString::trimmed, which keeps control
// characters and removes other Unicode spaces.
inline QStringView TrimControls(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

inline QString TrimControls(const QString& s)
{
    const QStringView t = TrimControls(QStringView(s));
    return t.size() == s.size() ? s : t.toString();
}

// Equal after turning the letters a to z of both into upper case.
inline bool EqualIgnoringAsciiCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    auto up = [](char16_t c) -> char16_t {
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (up(a.at(i).unicode()) != up(b.at(i).unicode()))
            return false;
    return true;
}

// The letters a to z turned into upper case, nothing else.
inline QString UpperAsciiLetters(QString s)
{
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

/*
 * Lets GoogleTest show Qt texts in quotes when a comparison fails; it finds these overloads by the
 * argument's type.
 */
#pragma once

#include <ostream>

#include <QString>
#include <QStringList>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& sText, std::ostream* poOut)
{
    *poOut << '"' << sText.toStdString() << '"';
}

inline void PrintTo(const QStringList& List, std::ostream* poOut)
{
    *poOut << '{';
    // No comma before the first text: {"a", "b"}.
    for (qsizetype i = 0; i < List.size(); ++i)
        *poOut << (i ? ", \"" : "\"") << List[i].toStdString() << '"';
    *poOut << '}';
}

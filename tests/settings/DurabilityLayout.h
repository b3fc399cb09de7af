#pragma once

#include <QString>
#include <QStringList>

#include "SettingsUnit.h"

// What the durability writer saves in each round, shared with the test.
namespace DurabilityLayout {
inline const char Ready[] = "ready";
inline const QStringList KeyPath = SettingsText::TessalineKey + QStringList{"Durability"};
inline const char* const ValueNames[] = {"Round", "First", "Second", "Third"};
constexpr int EntryCount = 8;

inline QStringList Entries(int iRound)
{
    QStringList entries;
    if (iRound > 0)
        for (int i = 0; i < EntryCount; ++i)
            entries << QString("R%1-%2").arg(iRound).arg(i);
    return entries;
}
} // namespace DurabilityLayout

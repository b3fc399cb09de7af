#pragma once
// The details of a session as words and numbers: short forms for the
// window's entries and the text listing, plain forms for CSV, and the
// durations an administrator types (90s, 30m, 8h, 2d, 1h30m).
#include <QDateTime>
#include <QString>

#include <cstdint>

// 45s, 12m, 2h 5m, 3d 4h; empty below 0.
QString DurationText(int64_t iSeconds);

// A load in hundredths of a percent as "3.2%".
QString LoadText(int64_t iLoad);
// The same as a plain number for CSV: "3.2".
QString LoadNumber(int64_t iLoad);

// 512 KiB, 240 MiB, 1.2 GiB.
QString MemoryText(uint64_t iKiB);

// A time (seconds since 1970) in the user's locale: the clock time alone on
// Now's day, else the short date and time; empty below 0.
QString ClockText(int64_t iTime, const QDateTime& Now);
// The same for CSV, in UTC: 2026-12-18T09:12:00Z.
QString UtcText(int64_t iTime);

// The seconds of a duration: one or more numbers each followed by its unit
// s, m, h or d ("90s", "8h", "1h30m"), at most 100 years. False for
// anything else.
bool ParseDuration(const QString& sText, int64_t& iSeconds);

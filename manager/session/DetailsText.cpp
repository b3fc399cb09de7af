/*
 * Writes durations, loads, memory sizes and times as text, and reads typed durations back into
 * seconds. Loads and sizes in GiB share Tenths for their one decimal. Negative durations and times
 * give empty text, while a negative load shows as 0.0.
 */
#include "session/DetailsText.h"

#include <QLocale>
#include <QTimeZone>

namespace {
constexpr int64_t iMinute = 60;
constexpr int64_t iHour = 60 * iMinute;
constexpr int64_t iDay = 24 * iHour;
constexpr int64_t iMaxDuration = 100 * 365 * iDay;
// A part's number: more digits than this is more than the cap anyway.
constexpr int iMaxPartDigits = 10;

// Hundredths as a number with one decimal, rounded half away from zero.
QString Tenths(int64_t iHundredths)
{
    // 324 gives 329 / 10 = 32 tenths, shown as 3.2; 325 gives 33, shown as 3.3.
    const int64_t iTenths = (std::max<int64_t>(iHundredths, 0) + 5) / 10;
    return QStringLiteral("%1.%2").arg(iTenths / 10).arg(iTenths % 10);
}

int64_t UnitSeconds(QChar c)
{
    // 0 stands for "not a unit". Capital letters are refused as well.
    switch (c.unicode()) {
    case u's':
        return 1;
    case u'm':
        return iMinute;
    case u'h':
        return iHour;
    case u'd':
        return iDay;
    default:
        return 0;
    }
}
} // namespace

QString DurationText(int64_t s)
{
    if (s < 0)
        return QString();
    if (s < iMinute)
        return QStringLiteral("%1s").arg(s);
    if (s < iHour)
        return QStringLiteral("%1m").arg(s / iMinute);
    // The rest is cut off, not rounded: 7,559 seconds are 2 hours and 359 seconds, shown as "2h
    // 5m".
    if (s < iDay)
        return QStringLiteral("%1h %2m").arg(s / iHour).arg(s % iHour / iMinute);
    return QStringLiteral("%1d %2h").arg(s / iDay).arg(s % iDay / iHour);
}

QString LoadText(int64_t iLoad) { return Tenths(iLoad) + u'%'; }

QString LoadNumber(int64_t iLoad) { return Tenths(iLoad); }

QString MemoryText(uint64_t iKiB)
{
    if (iKiB < 1024)
        return QStringLiteral("%1 KiB").arg(iKiB);
    // Adding 512 rounds to the nearest MiB, so 1,048,575 KiB, just short of a GiB, shows as 1024
    // MiB.
    if (iKiB < 1024 * 1024)
        return QStringLiteral("%1 MiB").arg((iKiB + 512) / 1024);
    // Tenths of a GiB, as hundredths for Tenths' rounding.
    return Tenths(int64_t(iKiB * 100 / (1024 * 1024))) + QStringLiteral(" GiB");
}

QString ClockText(int64_t iTime, const QDateTime& Now)
{
    if (iTime < 0)
        return QString();
    // Now's time zone sets both the clock time shown and where the day begins for the comparison
    // below.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(iTime, Now.timeZone());
    const QLocale locale;
    if (at.date() == Now.date())
        return locale.toString(at.time(), QLocale::ShortFormat);
    return locale.toString(at, QLocale::ShortFormat);
}

QString UtcText(int64_t iTime)
{
    if (iTime < 0)
        return QString();
    return QDateTime::fromSecsSinceEpoch(iTime, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

// "1h30m" adds 1 * 3600 and 30 * 60 to 5400. Units may come in any order and repeat. On false,
// iSeconds is left untouched.
bool ParseDuration(const QString& sText, int64_t& iSeconds)
{
    int64_t iTotal = 0;
    int64_t iNumber = 0;
    int iDigits = 0;
    for (QChar c : sText) {
        if (c >= u'0' && c <= u'9') {
            if (++iDigits > iMaxPartDigits)
                return false;
            iNumber = iNumber * 10 + (c.unicode() - u'0');
            continue;
        }
        const int64_t iUnit = UnitSeconds(c);
        if (iUnit == 0 || iDigits == 0)
            return false;
        // Ten digits of days stay below 8.64e14 seconds and the sum so far is within the cap, so
        // this cannot overflow before the check.
        iTotal += iNumber * iUnit;
        if (iTotal > iMaxDuration)
            return false;
        iNumber = 0;
        iDigits = 0;
    }
    // A number without its unit at the end, or nothing at all.
    if (iDigits > 0 || sText.isEmpty())
        return false;
    iSeconds = iTotal;
    return true;
}

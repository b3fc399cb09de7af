#include "session/LocalTimeText.h"

#include <QDateTime>
#include <QLocale>

QString LocalTimeText()
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    // The long time format may name the time zone ("t"); the clock time is enough.
    QString sTimeFormat = locale.timeFormat(QLocale::LongFormat);
    sTimeFormat.remove(QLatin1Char('t'));
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), sTimeFormat.trimmed());
}

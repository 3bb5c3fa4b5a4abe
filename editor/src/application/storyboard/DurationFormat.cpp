/*
 * Format::format splits a millisecond count into hours, minutes, seconds and milliseconds, each
 * shown through a translatable pattern, and joins the parts with spaces.
 */
#include "application/storyboard/DurationFormat.h"

#include <QCoreApplication>
#include <QStringList>

namespace Format {

QString format(qint64 ms)
{
    QStringList units;
    if (ms >= 3600000)
        units << QCoreApplication::translate("QTranslator", "%1h").arg(ms / 3600000, 0, 10);
    if (ms >= 60000)
        units << QCoreApplication::translate("QTranslator", "%1m").arg((ms % 3600000) / 60000, 0, 10);
    units << QCoreApplication::translate("QTranslator", "%1s").arg((ms % 60000) / 1000, 0, 10);
    // Milliseconds only appear under a minute: 59999 gives "59s 999ms", while 61500 gives "1m 1s".
    if (ms <= 59999)
        units << QCoreApplication::translate("QTranslator", "%1ms").arg(ms % 1000, 0, 10);
    return units.join(QLatin1Char(' '));
}

} // namespace Format

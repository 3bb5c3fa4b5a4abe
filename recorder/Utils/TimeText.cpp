/*
 * Formats milliseconds as minutes and seconds, adding hours and milliseconds when they are needed
 * or asked for.
 */
#include "Utils/TimeText.h"

namespace Zolvex {
namespace Pindrel {

QString msecsToString(int ms, bool showHours, bool showMsecs)
{
    // Minutes within the hour: 3725000 ms gives 62 - 60 = 2, shown as "01:02:05".
    const int minutes = ms / 60000 - (ms / 3600000) * 60;
    const int seconds = ms / 1000 - (ms / 60000) * 60;
    QString text = QString("%1:%2").arg(minutes, 2, 10, QChar('0')).arg(seconds, 2, 10, QChar('0'));
    if (ms >= 3600000 || ms <= -3600000 || showHours)
        text = QString("%1:").arg(ms / 3600000, 2, 10, QChar('0')) + text;
    if (showMsecs)
        text += QString(".%1").arg(ms % 1000, 3, 10, QChar('0'));
    return text;
}

} // namespace Pindrel
} // namespace Zolvex

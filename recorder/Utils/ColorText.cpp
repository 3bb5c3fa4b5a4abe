#include "Utils/ColorText.h"

namespace Zolvex {
namespace Util {

namespace {

QString Hex2(int value)
{
    QString s = QString::number(value, 16);
    if (s.size() < 2)
        s.prepend(QLatin1Char('0'));
    return s;
}

int Digits(const QString& text, int from, int count)
{
    bool ok = false;
    const int v = text.mid(from, count).toInt(&ok, 16);
    return ok ? v : 0;
}

} // namespace

QString QColorRGBAToQString(const QColor& color)
{
    return QLatin1Char('#') + Hex2(color.red()) + Hex2(color.green()) + Hex2(color.blue()) + Hex2(color.alpha());
}

QColor QColorRGBAFromQString(const QString& text)
{
    switch (text.size()) {
    case 4:
        return QColor(Digits(text, 1, 1), Digits(text, 2, 1), Digits(text, 3, 1), 255);
    case 5:
        return QColor(Digits(text, 1, 1), Digits(text, 2, 1), Digits(text, 3, 1), Digits(text, 4, 1));
    case 7:
        return QColor(Digits(text, 1, 2), Digits(text, 3, 2), Digits(text, 5, 2), 255);
    case 9:
        return QColor(Digits(text, 1, 2), Digits(text, 3, 2), Digits(text, 5, 2), Digits(text, 7, 2));
    default: {
        QColor c;
        c.setNamedColor(text);
        return c;
    }
    }
}

} // namespace Util
} // namespace Zolvex

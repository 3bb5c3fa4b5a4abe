// Colours as text for the settings store: "#rrggbbaa".
#pragma once

#include <QColor>
#include <QString>

namespace Zolvex {
namespace Util {

QString QColorRGBAToQString(const QColor& color);
// Reads "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (one-digit channels are used
// as they are, not doubled) or a colour name.
QColor QColorRGBAFromQString(const QString& text);

} // namespace Util
} // namespace Zolvex

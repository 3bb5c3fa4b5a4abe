// The dynamic widget properties the style sheets select on.
#pragma once

#include <QString>

class QWidget;

namespace Zolvex {
namespace Util {

// Sets the property and re-polishes the widget so the style sheet follows at once.
void ApplyWidgetStyle(QWidget* widget, const QString& value, const char* propertyName);
QString GetWidgetStyle(QWidget* widget, const char* propertyName);

} // namespace Util
} // namespace Zolvex

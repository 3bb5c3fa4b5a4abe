/*
 * Sets and reads a string property that style sheets can select on, repolishing the widget so a
 * new value takes effect.
 */
#include "Utils/WidgetStyle.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace Zolvex {
namespace Util {

void ApplyWidgetStyle(QWidget* widget, const QString& value, const char* propertyName)
{
    if (!widget)
        return;
    widget->setProperty(propertyName, QVariant(value));
    // Style sheet rules on dynamic properties are applied at polish time, so unpolish followed by
    // polish applies them again.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QString GetWidgetStyle(QWidget* widget, const char* propertyName)
{
    return widget ? widget->property(propertyName).toString() : QString();
}

} // namespace Util
} // namespace Zolvex

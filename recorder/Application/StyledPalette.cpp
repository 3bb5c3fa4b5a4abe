/*
 * Bridges two style-sheet properties to the application palette. The getters read the brush of the
 * current colour group, and the setters copy the palette, change that brush for all groups and
 * install it for every widget.
 */
#include "Application/StyledPalette.h"

#include <QApplication>
#include <QPalette>

namespace Zolvex {
namespace Pindrel {

QColor StyledPalette::GetLinksColor()
{
    return QApplication::palette().brush(QPalette::Current, QPalette::Link).color();
}

void StyledPalette::SetLinksColor(QColor color)
{
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::Link, QBrush(color));
    QApplication::setPalette(palette);
}

QColor StyledPalette::GetPalleteLight()
{
    return QApplication::palette().brush(QPalette::Current, QPalette::Light).color();
}

void StyledPalette::SetPaletteLight(QColor color)
{
    // Rebuilt from its red, green, blue and alpha, so a colour given in another spec is stored as
    // RGB.
    QColor rgb;
    rgb.setRgb(color.red(), color.green(), color.blue(), color.alpha());
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::Light, QBrush(rgb));
    QApplication::setPalette(palette);
}

} // namespace Pindrel
} // namespace Zolvex

/*
 * Paints a combo box whose closed face shows the current entry elided to fit.
 */
#include "UI/MainWindow/ClickSoundComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace Zolvex {
namespace Pindrel {

ClickSoundComboBox::ClickSoundComboBox(QWidget* parent) : QComboBox(parent) {}

QString ClickSoundComboBox::GetDisplayText() const
{
    // Leaves 30 pixels of the box free of text: a 200-pixel box elides to 170 pixels.
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, width() - 30);
}

void ClickSoundComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The frame pass uses the full text; only the label pass gets the elided one.
    option.currentText = GetDisplayText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace Pindrel
} // namespace Zolvex

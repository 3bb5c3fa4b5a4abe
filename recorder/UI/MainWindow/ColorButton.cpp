/*
 * Draws a colour swatch over a push button and opens a colour dialog when clicked. SetColor and
 * the dialog both store the colour, repaint and emit ColorChanged. The swatch follows the button's
 * size until SetColorRect fixes it.
 */
#include "UI/MainWindow/ColorButton.h"

#include <QColorDialog>
#include <QPainter>

namespace Zolvex {
namespace Pindrel {

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &ColorButton::SelectColor);
    UpdateColorRect();
}

void ColorButton::SetColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit ColorChanged(m_color);
}

void ColorButton::SetColorRect(const QRect& rect)
{
    m_colorRect = rect;
    m_colorRectExplicit = true;
    update();
}

void ColorButton::UpdateColorRect()
{
    // Once SetColorRect has been called, resizing no longer moves the swatch.
    if (m_colorRectExplicit)
        return;
    const int w = width();
    const int h = height();
    // For a 100x30 button the swatch runs from (70, 6) to (83, 19), a 14x14 square near the right
    // edge.
    m_colorRect = QRect(QPoint(w - h, 6), QPoint(w - 17, h - 11));
}

void ColorButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    UpdateColorRect();
}

void ColorButton::SelectColor()
{
    QColorDialog dialog(m_color, this);
    dialog.setOption(QColorDialog::ShowAlphaChannel, m_alphaEnabled);
    // Unlike SetColor, an accepted dialog emits ColorChanged even for the same colour.
    // ColorDialogClosed follows whether the dialog was accepted or cancelled.
    if (dialog.exec() == QDialog::Accepted) {
        m_color = dialog.selectedColor();
        update();
        emit ColorChanged(m_color);
    }
    emit ColorDialogClosed();
}

void ColorButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    if (isEnabled()) {
        painter.setPen(Qt::darkGray);
        painter.setBrush(QBrush(m_color));
    } else {
        painter.setPen(Qt::lightGray);
        // A disabled button shows its colour through a dotted pattern with a lighter outline.
        painter.setBrush(QBrush(m_color, Qt::Dense4Pattern));
    }
    painter.drawRect(m_colorRect);
}

} // namespace Pindrel
} // namespace Zolvex

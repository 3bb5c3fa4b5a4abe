/*
 * Paints the cursor-highlight preview: a checkerboard filling an 84x84 area, the generated disc
 * centred and clipped to that area, and a border around both. Radius and colour changes regenerate
 * the disc; a border-width change resizes the widget.
 */
#include "UI/MainWindow/CursorHighlightPreviewWidget.h"

#include "UI/MainWindow/CursorOptionsWidget.h"
#include "Utils/ImageGenerator.h"

#include <QPainter>

namespace Zolvex {
namespace Pindrel {

const QSize CursorHighlightPreviewWidget::previewSize(84, 84);

CursorHighlightPreviewWidget::CursorHighlightPreviewWidget(QWidget* parent)
    : QWidget(parent), m_color(CursorOptionsWidget::defaultCursorHighlightColor)
{
    UpdateSize();
}

void CursorHighlightPreviewWidget::SetBorderWidth(int width)
{
    m_borderWidth = width;
    UpdateSize();
}

void CursorHighlightPreviewWidget::SetBorderColor(QColor color)
{
    m_borderColor = color;
    update();
}

void CursorHighlightPreviewWidget::SetRadius(int radius)
{
    m_radius = radius;
    UpdateImage();
    update();
}

// Integer division drops odd diameters by one: 61 gives radius 30 and a 60-pixel image.
void CursorHighlightPreviewWidget::SetDiameter(int diameter) { SetRadius(diameter / 2); }

void CursorHighlightPreviewWidget::SetColor(QColor color)
{
    m_color = color;
    UpdateImage();
    update();
}

void CursorHighlightPreviewWidget::UpdateSize()
{
    setFixedSize(previewSize + QSize(2 * m_borderWidth, 2 * m_borderWidth));
}

void CursorHighlightPreviewWidget::UpdateImage()
{
    m_image = Zolvex::Util::ImageGenerator::CreateCircleWithAlphaGradientCubic(QSize(2 * m_radius, 2 * m_radius),
                                                                               m_color);
}

QPoint CursorHighlightPreviewWidget::GetImagePosition() const
{
    // A radius of 30 gives a 60-pixel image at (84 - 60) / 2 + 1 = 13. A disc wider than 84 gets a
    // smaller or negative offset and is cut by the clip in paintEvent.
    const int offset = (previewSize.width() - m_image.width()) / 2 + m_borderWidth;
    return QPoint(offset, offset);
}

void CursorHighlightPreviewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::transparent);
    const int cell = 6;
    // Six-pixel cells make a 14x14 board that exactly fills the 84-pixel area, shifted past the
    // border.
    for (int r = 0; r < previewSize.height() / cell; ++r)
        for (int c = 0; c < previewSize.width() / cell; ++c)
            painter.fillRect(m_borderWidth + c * cell, m_borderWidth + r * cell, cell, cell,
                             (c + r) % 2 == 0 ? Qt::white : Qt::darkGray);
    if (!m_image.isNull()) {
        painter.save();
        painter.setClipRect(QRect(QPoint(m_borderWidth, m_borderWidth), previewSize));
        painter.drawImage(GetImagePosition(), m_image);
        painter.restore();
    }
    const int b = m_borderWidth;
    painter.setPen(QPen(m_borderColor, b));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so the rectangle is inset by half the border width to keep
    // the stroke inside the widget. For a 4-pixel border on a 92-pixel widget it runs from 2 to
    // 89.
    painter.drawRect(QRect(QPoint(b / 2, b / 2), QPoint(width() - 1 - b + b / 2, height() - 1 - b + b / 2)));
}

} // namespace Pindrel
} // namespace Zolvex

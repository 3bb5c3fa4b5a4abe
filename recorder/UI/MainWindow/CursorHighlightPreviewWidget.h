// The live preview of the cursor highlight: the soft disc on a checkerboard.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QWidget>

namespace Zolvex {
namespace Pindrel {

class CursorHighlightPreviewWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int borderWidth READ GetBorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(QColor borderColor READ GetBorderColor WRITE SetBorderColor)

public:
    static const QSize previewSize;

    explicit CursorHighlightPreviewWidget(QWidget* parent);

    int GetRadius() const { return m_radius; }
    QColor GetColor() const { return m_color; }
    QImage GetImage() const { return m_image; }
    // Where the disc's top-left corner is drawn.
    QPoint GetImagePosition() const;
    int GetBorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);
    QColor GetBorderColor() const { return m_borderColor; }
    void SetBorderColor(QColor color);

public slots:
    void SetRadius(int radius);
    void SetDiameter(int diameter);
    void SetColor(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateSize();
    void UpdateImage();

    int m_radius = 30;
    QColor m_color;
    QImage m_image;
    int m_borderWidth = 1;
    QColor m_borderColor = Qt::darkGray;
};

} // namespace Pindrel
} // namespace Zolvex

// A push button that shows a colour and picks a new one in the colour dialog.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QRect>

namespace Zolvex {
namespace Pindrel {

class ColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorButton(QWidget* parent);

    QColor GetColor() const { return m_color; }
    // Emits ColorChanged only when the colour differs.
    void SetColor(const QColor& color);
    QRect GetColorRect() const { return m_colorRect; }
    void SetColorRect(const QRect& rect);
    void UpdateColorRect();
    bool IsAlphaEnabled() const { return m_alphaEnabled; }
    void SetAlphaEnabled(bool enabled) { m_alphaEnabled = enabled; }

signals:
    void ColorChanged(QColor color);
    void ColorDialogClosed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void SelectColor();

private:
    QColor m_color = Qt::red;
    QRect m_colorRect;
    bool m_colorRectExplicit = false;
    bool m_alphaEnabled = false;
};

} // namespace Pindrel
} // namespace Zolvex

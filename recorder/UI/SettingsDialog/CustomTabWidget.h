// A tab widget whose side tab bar writes its titles horizontally, coloured
// by state from the style sheet.
#pragma once

#include <QColor>
#include <QTabBar>
#include <QTabWidget>

namespace Zolvex {
namespace Pindrel {

class HorizontalTabBar : public QTabBar
{
    Q_OBJECT
    Q_PROPERTY(QColor normalTextColor READ GetNormalTextColor WRITE SetNormalTextColor)
    Q_PROPERTY(QColor selectedTextColor READ GetSelectedTextColor WRITE SetSelectedTextColor)
    Q_PROPERTY(QColor hoverTextColor READ GetHoverTextColor WRITE SetHoverTextColor)
public:
    explicit HorizontalTabBar(QWidget* parent = nullptr);

public slots:
    QColor GetNormalTextColor() const { return m_normalTextColor; }
    QColor GetSelectedTextColor() const { return m_selectedTextColor; }
    QColor GetHoverTextColor() const { return m_hoverTextColor; }
    void SetNormalTextColor(QColor color) { m_normalTextColor = color; }
    void SetSelectedTextColor(QColor color) { m_selectedTextColor = color; }
    void SetHoverTextColor(QColor color) { m_hoverTextColor = color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Titles are written upright: a side tab is as wide as its title.
    QSize tabSizeHint(int index) const override;

private:
    QColor m_normalTextColor;
    QColor m_selectedTextColor;
    QColor m_hoverTextColor;
};

class CustomTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit CustomTabWidget(QWidget* parent = nullptr);
};

} // namespace Pindrel
} // namespace Zolvex

/*
 * Provides a tab widget whose tab bar keeps titles and icons upright at any tab position. The
 * style draws each tab's background with no title or icon, then the bar draws the title and icon
 * itself. The title's colour is chosen by the tab's state.
 */
#include "UI/SettingsDialog/CustomTabWidget.h"

#include <QPainter>
#include <QStyleOptionTab>

namespace Zolvex {
namespace Pindrel {

HorizontalTabBar::HorizontalTabBar(QWidget* parent) : QTabBar(parent) {}

void HorizontalTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyle* s = style();
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        // The style draws the tab's background only; title and icon follow, upright.
        option.icon = QIcon();
        option.text = QStringLiteral(" ");
        s->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);

        QColor color = m_normalTextColor;
        if (option.state & QStyle::State_Selected)
            color = m_selectedTextColor;
        else if (option.state & QStyle::State_MouseOver)
            color = m_hoverTextColor;
        // A theme that sets no colour for a state still gets a readable title.
        if (!color.isValid())
            color = palette().color(QPalette::WindowText);
        painter.setPen(color);
        painter.drawText(tabRect(i), Qt::AlignCenter, tabText(i));
        // The icon is centred on the same tab rectangle as the title.
        tabIcon(i).paint(&painter, tabRect(i), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
}

QSize HorizontalTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    switch (shape()) {
    case RoundedWest:
    case RoundedEast:
    case TriangularWest:
    case TriangularEast:
        // At side positions the size hint is swapped, so each tab is sized for horizontal text
        // rather than rotated text.
        size.transpose();
        break;
    default:
        break;
    }
    return size;
}

// The tab widget gets the custom bar, so its tabs are drawn as above at any position.
CustomTabWidget::CustomTabWidget(QWidget* parent) : QTabWidget(parent) { setTabBar(new HorizontalTabBar()); }

} // namespace Pindrel
} // namespace Zolvex

/*
 * A combo box with an owner-aware popup list and optional display overrides. installView gives the
 * box a new AdvancedComboView whenever the wide-popup flag changes. That view paints the menu
 * background under its rows when the style draws combo popups as menus, takes its font from the
 * box and, in wide mode, widens to its longest entry. The box itself can ignore the mouse wheel,
 * put any widget in place of its popup above or below it, show a fixed text instead of the current
 * item, or elide the current item with the full text as tool tip.
 */
#include "ZComboBox.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionMenuItem>
#include <QStylePainter>
#include <QTimer>
#include <QWheelEvent>

AdvancedComboView::AdvancedComboView(ZComboBox* owner, bool wide)
    : m_owner(owner)
    , m_wide(wide)
{
}

AdvancedComboView::~AdvancedComboView() = default;

void AdvancedComboView::paintEvent(QPaintEvent* event)
{
    if (m_owner) {
        QStyleOptionComboBox comboOption;
        comboOption.initFrom(m_owner);
        comboOption.editable = m_owner->isEditable();
        // Only styles that show the popup as a menu get the menu's empty-area background painted
        // under the list.
        if (m_owner->style()->styleHint(QStyle::SH_ComboBox_Popup, &comboOption, m_owner)) {
            QStyleOptionMenuItem menuOption;
            menuOption.initFrom(this);
            menuOption.palette = palette();
            menuOption.state = QStyle::State_None;
            menuOption.checkType = QStyleOptionMenuItem::NotCheckable;
            menuOption.menuRect = event->rect();
            menuOption.maxIconWidth = 0;
            menuOption.tabWidth = 0;
            QPainter painter(viewport());
            m_owner->style()->drawControl(QStyle::CE_MenuEmptyArea, &menuOption, &painter, this);
        }
    }
    QListView::paintEvent(event);
}

void AdvancedComboView::resizeEvent(QResizeEvent* event)
{
    resizeContents(viewport()->width(), contentsSize().height());
    QListView::resizeEvent(event);
    // In wide mode the minimum width is the widest entry of the shown model column plus the
    // vertical scroll bar, which is counted only when it can scroll (maximum not zero).
    if (m_wide && m_owner) {
        int width = 0;
        QScrollBar* bar = verticalScrollBar();
        if (bar && bar->maximum() != 0)
            width = bar->width();
        setMinimumWidth(width + sizeHintForColumn(m_owner->modelColumn()));
    }
}

void AdvancedComboView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Lay the rows out again once the new font or style is in place.
        QTimer::singleShot(0, this, [this] {
            setFlow(QListView::TopToBottom);
            scheduleDelayedItemsLayout();
        });
    }
    QListView::changeEvent(event);
}

QStyleOptionViewItem AdvancedComboView::viewOptions() const
{
    // The selection highlight also covers the icon, and rows use the box's font so the popup
    // matches the box.
    QStyleOptionViewItem option = QListView::viewOptions();
    option.showDecorationSelected = true;
    if (m_owner)
        option.font = m_owner->font();
    return option;
}

ZComboBox::ZComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    installView();
}

ZComboBox::~ZComboBox() = default;

void ZComboBox::installView()
{
    // The view is built with the current wide flag, so a change of the flag needs a new view; wide
    // views never elide entries.
    auto* view = new AdvancedComboView(this, m_widePopupEnabled);
    if (m_widePopupEnabled)
        view->setTextElideMode(Qt::ElideNone);
    // The box takes the view over and deletes the one it had.
    setView(view);
}

void ZComboBox::setMouseWheelEnabled(bool on)
{
    // Each setter returns early on an unchanged value, so its signal fires only on a real change.
    if (on == m_mouseWheelEnabled)
        return;
    m_mouseWheelEnabled = on;
    emit mouseWheelEnabledChanged();
}

void ZComboBox::setWidePopupEnabled(bool on)
{
    if (on == m_widePopupEnabled)
        return;
    m_widePopupEnabled = on;
    installView();
    emit widePopupEnabledChanged();
}

void ZComboBox::setEliding(bool on)
{
    if (on == m_eliding)
        return;
    m_eliding = on;
    emit elidingChanged();
}

void ZComboBox::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_elideMode)
        return;
    m_elideMode = mode;
    update();
}

void ZComboBox::setDisplayText(QString const& text)
{
    if (text == m_displayText)
        return;
    m_displayText = text;
    emit displayTextChanged();
    update();
}

void ZComboBox::setCustomPopup(QWidget* popup)
{
    m_customPopup = popup;
}

void ZComboBox::showPopup()
{
    if (!m_customPopup) {
        QComboBox::showPopup();
        return;
    }
    m_customPopup->show();
    const QPoint g = mapToGlobal(QPoint(0, 0));
    QScreen* scr = QGuiApplication::screenAt(g);
    if (!scr)
        scr = screen();
    // With no screen found, the top edge is 0. For example, a box at y=500 and a popup 200 high
    // gives 300 > 0, so the popup goes to y=300; a box at y=100 gives -100, so the popup goes
    // below the box.
    const int screenTop = scr ? scr->geometry().top() : 0;
    // Above the box when it fits on its screen, else below it.
    if (g.y() - m_customPopup->height() > screenTop)
        m_customPopup->move(g.x(), g.y() - m_customPopup->height());
    else
        m_customPopup->move(g.x(), g.y() + height());
}

void ZComboBox::hidePopup()
{
    if (m_customPopup)
        m_customPopup->hide();
    else
        QComboBox::hidePopup();
}

void ZComboBox::wheelEvent(QWheelEvent* event)
{
    // A disabled wheel leaves the event ignored, so it passes on to the parent instead of changing
    // the item.
    if (m_mouseWheelEnabled)
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}

QSize ZComboBox::minimumSizeHint() const
{
    QSize hint = QComboBox::minimumSizeHint();
    // With a display text, the width comes from that text alone: its advance, a 10-pixel pad and
    // what the frame adds around the edit field. For example, 80 + 10 + (120 - 96) gives 114.
    if (!m_displayText.isEmpty()) {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect frame = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxFrame, this);
        const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        hint.setWidth(fontMetrics().horizontalAdvance(m_displayText) + 10 + (frame.width() - edit.width()));
    }
    return hint;
}

void ZComboBox::paintEvent(QPaintEvent* event)
{
    // With neither option set, the base class paints as usual.
    if (!m_eliding && m_displayText.isEmpty()) {
        QComboBox::paintEvent(event);
        return;
    }
    event->accept();
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and arrow are drawn first, then the label on top with its text replaced.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);

    if (!m_displayText.isEmpty()) {
        // A display text takes precedence over eliding and leaves the tool tip as it is.
        option.currentText = m_displayText;
    } else {
        const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        const QString full = option.currentText;
        // The icon shares the field with the text.
        const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
        const QString shown = fontMetrics().elidedText(full, m_elideMode, edit.width() - icon);
        // The tool tip is set only when the text was actually cut and is cleared otherwise, so an
        // old one does not linger.
        setToolTip(shown == full ? QString() : full);
        option.currentText = shown;
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

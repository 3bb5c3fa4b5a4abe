/*
 * Lets the user move and resize a capture area that is already chosen. A left press picks the
 * mode: inside the area it moves, on an edge or corner it resizes (the grabbed place is kept in
 * m_grabbedPlace), elsewhere it only redraws. Each mouse move turns the cursor offset from
 * m_lastMousePosition into a candidate through GetAdjustedFrameRect and accepts it through
 * SelectArea, which redraws and publishes the area, only when ItIsPossibleSelectArea passes;
 * otherwise the area creeps toward it pixel by pixel. A 40 ms timer and the event override pass
 * cursor shapes, hover events and delayed tool tips on to widgets of the active window under the
 * cursor.
 */
#include "UI/Area/ModifyAreaWindow.h"

#include "UI/Area/AreaScreens.h"
#include "UI/MainWindow/MainWindow.h"
#include "Utils/CursorPosition.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

namespace Zolvex {
namespace Pindrel {

ModifyAreaWindow::ModifyAreaWindow(boost::shared_ptr<ISelectedAreaNotificationPublisher> publisher,
                                   AreaWindow* parent)
    : AreaWindow(publisher, false, parent),
      m_moving(false),
      m_lastMousePosition(0, 0),
      m_resizing(false),
      m_screenJump(false),
      m_grabbedPlace(AreaPlace::Outside),
      m_modifyPublisher(publisher),
      m_showToolTipTimer(new QTimer(this)),
      m_hideToolTipTimer(new QTimer(this))
{
    // Pairs with the unregister in the destructor; m_modifyPublisher holds a shared pointer, so
    // the publisher outlives both calls.
    m_modifyPublisher->RegisterNotificationSubscriber(this);
    QTimer* cursorTimer = new QTimer(this);
    connect(cursorTimer, SIGNAL(timeout()), this, SLOT(CheckCursor()));
    // Runs whether or not mouse events reach this window; CheckCursor returns at once while the
    // window is hidden.
    cursorTimer->start(40);
    // Single-shot: each show or hide is one delayed action, restarted from event() and
    // CheckCursor.
    m_showToolTipTimer->setSingleShot(true);
    m_hideToolTipTimer->setSingleShot(true);
    connect(m_showToolTipTimer, SIGNAL(timeout()), this, SLOT(ShowToolTip()));
    connect(m_hideToolTipTimer, SIGNAL(timeout()), this, SLOT(HideToolTip()));
}

ModifyAreaWindow::~ModifyAreaWindow()
{
    m_modifyPublisher->UnregisterNotificationSubscriber(this);
}

void ModifyAreaWindow::SetMainWindow(MainWindow* window)
{
    // m_mainWindow is a QPointer, so it reads null once the main window is destroyed;
    // CheckActiveWindow and mouseReleaseEvent test for that.
    m_mainWindow = window;
}

bool ModifyAreaWindow::SelectArea(const QRect& area)
{
    // A rejected area leaves m_selectedArea and the subscribers untouched.
    if (!ItIsPossibleSelectArea(area))
        return false;
    m_selectedArea = area;
    // Only areas set by a drag or resize in progress are retitled as custom.
    if (m_moving || m_resizing)
        SetTitleForCustomArea();
    DrawDragImage();
    DrawAreaLabel();
    UpdateAll();
    m_modifyPublisher->NotifySelectedAreaChanged(this, SelectedArea());
    return true;
}

bool ModifyAreaWindow::ItIsPossibleSelectArea(const QRect& area) const
{
    // Sides are counted inclusively: left 10 and right 19 give 10 pixels and pass a minimum of 10;
    // right 18 fails. An area whose right is left of its left gives a side of zero or less, so it
    // always fails.
    const int m = MinimumSide();
    if (area.right() - area.left() + 1 < m || area.bottom() - area.top() + 1 < m)
        return false;
    // The area fits only when intersecting it with the union of screens returns it whole, so an
    // area hanging into a gap between screens of different sizes fails.
    const QRegion own(area);
    return GetUnionScreensRegion().intersected(own) == own;
}

QRegion ModifyAreaWindow::GetUnionScreensRegion() const
{
    return AreaScreens::Union();
}

// Applies the offset to SelectedArea(): a move shifts the whole rectangle, a resize shifts only
// the grabbed edges. With Right grabbed and offset (5, 3), the right edge moves 5 and dy is
// ignored. With neither flag set the area comes back unchanged.
QRect ModifyAreaWindow::GetAdjustedFrameRect(QPoint offset)
{
    QRect r = SelectedArea();
    const int dx = offset.x(), dy = offset.y();
    if (m_moving)
        r.translate(dx, dy);
    if (m_resizing) {
        switch (m_grabbedPlace) {
        case AreaPlace::TopLeft: r.setLeft(r.left() + dx); r.setTop(r.top() + dy); break;
        case AreaPlace::Top: r.setTop(r.top() + dy); break;
        case AreaPlace::TopRight: r.setRight(r.right() + dx); r.setTop(r.top() + dy); break;
        case AreaPlace::Right: r.setRight(r.right() + dx); break;
        case AreaPlace::BottomRight: r.setRight(r.right() + dx); r.setBottom(r.bottom() + dy); break;
        case AreaPlace::Bottom: r.setBottom(r.bottom() + dy); break;
        case AreaPlace::BottomLeft: r.setLeft(r.left() + dx); r.setBottom(r.bottom() + dy); break;
        case AreaPlace::Left: r.setLeft(r.left() + dx); break;
        default: break;
        }
    }
    return r;
}

// Returns null when there is no active window, when it is this window, when it does not contain p,
// or when it has no child at p.
QWidget* ModifyAreaWindow::FindWidget(const QPoint& p)
{
    QWidget* w = QApplication::activeWindow();
    if (!w || w == this || !w->geometry().contains(p))
        return nullptr;
    return w->childAt(w->mapFromGlobal(p));
}

void ModifyAreaWindow::SetCursorForMousePosition(const QPoint& p, bool checkButtons)
{
    // While a modal dialog is up the cursor is left as it is.
    if (QApplication::activeModalWidget())
        return;
    QCursor cursor(Qt::ArrowCursor);
    if (QApplication::activePopupWidget()) {
        cursor = Qt::ArrowCursor;
    } else if (m_resizing) {
        cursor = m_resizeCursor;
    } else if (m_moving) {
        cursor = Qt::ClosedHandCursor;
    } else if (checkButtons && (QApplication::mouseButtons() & Qt::LeftButton)) {
        cursor = Qt::ArrowCursor;
    } else {
        const QRect& a = m_selectedArea;
        // Corners use the backslash diagonal only while both axes run the usual way or both are
        // reversed. With left 100, right 50, top 10 and bottom 60 the area is not straight, so
        // TopLeft gets SizeBDiagCursor.
        const bool straight =
            (a.left() < a.right() && a.top() < a.bottom()) || (a.left() > a.right() && a.top() > a.bottom());
        switch (AreaForMousePosition(p)) {
        case AreaPlace::Top:
        case AreaPlace::Bottom: cursor = Qt::SizeVerCursor; break;
        case AreaPlace::Left:
        case AreaPlace::Right: cursor = Qt::SizeHorCursor; break;
        case AreaPlace::TopLeft:
        case AreaPlace::BottomRight: cursor = straight ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor; break;
        case AreaPlace::TopRight:
        case AreaPlace::BottomLeft: cursor = straight ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor; break;
        // Away from edges and corners: over another active window the cursor of its child under p
        // is taken, or the window's own; over the visible drag handle an open or closed hand is
        // shown; anywhere else the arrow stays.
        default: {
            QWidget* active = QApplication::activeWindow();
            // The handle is mapped from its parent to global coordinates so that it compares with
            // the global point p.
            const QRect handle(m_dragLabel->parentWidget()->mapToGlobal(m_dragLabel->geometry().topLeft()),
                               m_dragLabel->size());
            if (active && active != this && active->geometry().contains(p)) {
                QWidget* child = FindWidget(p);
                cursor = child ? child->cursor() : active->cursor();
            } else if (m_dragLabel->isVisible() && handle.contains(p)) {
                cursor = (QApplication::mouseButtons() & Qt::LeftButton) ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
            }
            break;
        }
        }
    }
    SetCursorForAll(cursor);
}

void ModifyAreaWindow::OnSelectedAreaChanged(QRect area)
{
    SetSelectedArea(area, QString());
}

void ModifyAreaWindow::mousePressEvent(QMouseEvent* event)
{
    // Stored for any button; m_screenJump is cleared so each drag starts on its own screen.
    m_lastMousePosition = event->globalPos();
    m_screenJump = false;
    if (event->button() != Qt::LeftButton)
        return;
    // Syncs m_selectedArea with SelectedArea() before the hit test and the cursor code read it.
    m_selectedArea = SelectedArea();
    m_modifyPublisher->NotifyStartSelectedAreaChange(this, m_lastMousePosition);
    const AreaPlace place = AreaForMousePosition(m_lastMousePosition);
    if (place == AreaPlace::Inside) {
        SetCursorForMousePosition(m_lastMousePosition, true);
        m_moving = true;
        m_resizing = false;
    } else if (static_cast<int>(place) >= 0) {
        // m_resizing is still false here, so the edge cursor is chosen and cursor() then reads it
        // back into m_resizeCursor.
        SetCursorForMousePosition(CursorPosition(), false);
        m_resizeCursor = cursor();
        m_moving = false;
        m_resizing = true;
        m_grabbedPlace = place;
    } else {
        DrawDragImage();
        DrawAreaLabel();
        UpdateAll();
    }
}

void ModifyAreaWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint g = event->globalPos();
    // With no button held the move only updates the cursor.
    if (event->buttons() == Qt::NoButton) {
        SetCursorForMousePosition(g, true);
        return;
    }
    const int dx = g.x() - m_lastMousePosition.x(), dy = g.y() - m_lastMousePosition.y();
    const QRect old = SelectedArea();
    const QRect cand = GetAdjustedFrameRect(QPoint(dx, dy));
    const QVector<QRect> screens = AreaScreens::Geometries();
    // Screen jump: only with two or more screens and an area equal to one whole screen.
    // m_lastMousePosition is not advanced, so from stays the anchor's screen: while the cursor is
    // on another screen the area is that screen, and when it comes back to the anchor's screen the
    // area returns there and the flag clears.
    if (screens.size() >= 2 && screens.contains(old)) {
        const int from = AreaScreens::ScreenAt(m_lastMousePosition);
        const int to = AreaScreens::ScreenAt(g);
        if (from != -1 && to != -1) {
            if (from != to) {
                SelectArea(screens[to]);
                m_screenJump = true;
                return;
            }
            if (m_screenJump) {
                SelectArea(screens[from]);
                m_screenJump = false;
                return;
            }
        }
    }
    // The whole offset fits: the anchor advances to the cursor.
    if (ItIsPossibleSelectArea(cand)) {
        m_lastMousePosition = g;
        SelectArea(cand);
        return;
    }
    // Go as far as the screens allow, horizontally first.
    QRect best = old;
    int bx = 0, by = 0;
    // Otherwise it steps one pixel along x with dy 0, then along y with the x kept, stopping at
    // the first unfit step. With dx 5, dy 3 and 2 pixels left before the screens' right edge, x
    // stops at 2 and y reaches 3.
    for (int s = dx > 0 ? 1 : -1, i = s; dx != 0 && (s > 0 ? i <= dx : i >= dx); i += s) {
        const QRect r = GetAdjustedFrameRect(QPoint(i, 0));
        if (!ItIsPossibleSelectArea(r))
            break;
        best = r;
        bx = i;
    }
    for (int s = dy > 0 ? 1 : -1, j = s; dy != 0 && (s > 0 ? j <= dy : j >= dy); j += s) {
        const QRect r = GetAdjustedFrameRect(QPoint(bx, j));
        if (!ItIsPossibleSelectArea(r))
            break;
        best = r;
        by = j;
    }
    // The anchor advances only by what was applied, so a cursor that ran past the screens must
    // come back before the area moves again.
    m_lastMousePosition += QPoint(bx, by);
    SelectArea(best);
}

void ModifyAreaWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // Ends a drag: listeners get the final area, both modes clear, and the cursor is recomputed
    // for the new state.
    if (event->button() == Qt::LeftButton) {
        m_modifyPublisher->NotifyStopSelectedAreaChange(this, SelectedArea());
        m_moving = false;
        m_resizing = false;
        m_grabbedPlace = AreaPlace::Outside;
        SetCursorForMousePosition(event->globalPos(), true);
    }
    DrawDragImage();
    UpdateAll();
    // Keyboard focus goes back to the main window after any release.
    if (m_mainWindow)
        m_mainWindow->setFocus(Qt::OtherFocusReason);
}

void ModifyAreaWindow::CheckCursor()
{
    if (!isVisible())
        return;
    const QPoint p = CursorPosition();
    SetCursorForMousePosition(p, true);
    // During a drag only the cursor is kept up to date; hover tracking waits.
    if (m_moving || m_resizing)
        return;
    QWidget* child = FindWidget(p);
    // The widget under the cursor changed: the old one gets Leave, the new one Enter, plus
    // HoverLeave or HoverEnter for widgets with WA_Hover. m_hoveredWidget is a QPointer, so a
    // destroyed widget gets nothing.
    if (child != m_hoveredWidget) {
        if (QWidget* old = m_hoveredWidget) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(old, &leave);
            if (old->testAttribute(Qt::WA_Hover)) {
                QHoverEvent hover(QEvent::HoverLeave, QPoint(-1, -1), old->mapFromGlobal(m_lastHoverPosition));
                QCoreApplication::sendEvent(old, &hover);
            }
            // Leaving the widget whose tool tip is pending or shown cancels and hides it.
            if (old == m_toolTipWidget) {
                m_toolTipWidget = nullptr;
                m_showToolTipTimer->stop();
                HideToolTip();
            }
        }
        if (child) {
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(child, &enter);
            if (child->testAttribute(Qt::WA_Hover)) {
                QHoverEvent hover(QEvent::HoverEnter, child->mapFromGlobal(p), QPoint(-1, -1));
                QCoreApplication::sendEvent(child, &hover);
            }
        }
        m_hoveredWidget = child;
    }
    m_lastHoverPosition = p;
}

void ModifyAreaWindow::ShowToolTip()
{
    if (!m_toolTipWidget)
        return;
    QToolTip::showText(m_toolTipPosition, m_toolTipWidget->toolTip(), m_toolTipWidget);
    // A shown tip hides by itself after 10 s.
    m_hideToolTipTimer->start(10000);
}

void ModifyAreaWindow::HideToolTip()
{
    // Empty text hides the current tool tip.
    QToolTip::showText(QPoint(0, 0), QString(), nullptr);
    m_hideToolTipTimer->stop();
}

void ModifyAreaWindow::CheckActiveWindow()
{
    if (!m_mainWindow)
        return;
    QWidget* active = QApplication::activeWindow();
    bool ours = active == this;
    // Activation of this window or of any of its Patches() is handed to the main window.
    for (const auto& patch : Patches())
        ours = ours || active == patch.get();
    if (ours)
        m_mainWindow->activateWindow();
}

bool ModifyAreaWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_mainWindow) {
        // Deferred with a zero timer so CheckActiveWindow runs from the event loop after this
        // event returns; the event is consumed.
        QTimer::singleShot(0, this, SLOT(CheckActiveWindow()));
        return true;
    }
    // Outside a drag, a move over a widget of the active window is copied with its position mapped
    // to that widget and sent there, and is consumed, so mouseMoveEvent never sees it.
    if (event->type() == QEvent::MouseMove && !m_moving && !m_resizing) {
        QMouseEvent* mouse = static_cast<QMouseEvent*>(event);
        if (QWidget* widget = FindWidget(mouse->globalPos())) {
            QMouseEvent copy(QEvent::MouseMove, widget->mapFromGlobal(mouse->globalPos()), mouse->globalPos(),
                             mouse->button(), mouse->buttons(), mouse->modifiers());
            QApplication::instance()->notify(widget, &copy);
            m_toolTipWidget = widget;
            m_toolTipPosition = mouse->globalPos();
            // A tip still inside its 10 s shows the next one after 20 ms, otherwise after 700 ms;
            // stopping the hide timer keeps the shown tip until then.
            m_showToolTipTimer->start(m_hideToolTipTimer->isActive() ? 20 : 700);
            m_hideToolTipTimer->stop();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace Pindrel
} // namespace Zolvex

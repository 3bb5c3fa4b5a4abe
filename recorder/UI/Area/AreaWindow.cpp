/*
 * Draws the capture-area frame over every screen and keeps it in step with the screen layout and,
 * when a window is followed, with that window's rectangle. The constructor builds the two labels
 * and, through UpdatePatches, one AreaPatch per non-primary screen, then starts a 40 ms timer.
 * Each tick re-reads the layout and polls the window rect provider. Area changes flow through
 * SetSelectedArea into DrawDragImage, DrawAreaLabel and then UpdateAll, which repaints only the
 * windows touched by the old or new frame and then resets the X input and drawn shapes.
 */
#include "UI/Area/AreaWindow.h"

#include "Platforms/X11/Utils/WindowShape.h"
#include "Settings/Capture/CaptureWindowRectProvider.h"
#include "UI/Area/AreaScreens.h"
#include "UI/Area/SelectionNotifications.h"

#include <Zolvex/Util/MacWindowHelpers.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <boost/format.hpp>

#include <algorithm>
#include <cstdlib>

namespace Zolvex {
namespace Pindrel {

namespace {

// This sentinel point is where the initial area sits; CornerPointForPlace returns it for Inside
// and Outside, and a followed rectangle starting here counts as a vanished window.
const QPoint OUTSIDE_OF_AREA(-32000, -32000);
// The main window and the patches share these flags; PrepareWindowFlags drops only the stay-on-top
// hint while hidden.
const Qt::WindowFlags WINDOW_FLAGS =
    Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint;

} // namespace

AreaWindow::AreaWindow(boost::shared_ptr<ISelectedAreaNotificationPublisher> publisher, bool noDragHandle,
                       QWidget* parent)
    : QWidget(parent),
      AlwaysOnTop(this),
      m_selectedArea(OUTSIDE_OF_AREA, OUTSIDE_OF_AREA),
      m_areaLabel(nullptr),
      m_dragLabel(nullptr),
      m_publisher(publisher),
      m_borderWidth(4),
      m_borderColor(59, 176, 187, 255),
      m_desktop(QApplication::desktop()),
      m_minimumSide(16),
      m_noDragHandle(noDragHandle),
      m_primaryScreen(-1),
      m_windowFlagsGuard(true),
      m_inputEverywhere(false)
{
    setObjectName("AreaWindow");
    m_areaLabel = new QLabel(this);
    m_areaLabel->setObjectName("selectedAreaLabel");
    m_dragLabel = new QLabel(this);
    m_dragLabel->setObjectName("dragAreaLabel");
    m_dragLabel->setMaximumSize(32, 32);
    m_dragLabel->setCursor(Qt::OpenHandCursor);
    // Runs before the first show, so the geometry, the flags and the per-screen patches already
    // exist when the window appears.
    UpdatePatches();
    SetTitleForCustomArea();
    // The size label lets the mouse through to the window; the drag label keeps its own open-hand
    // cursor.
    m_areaLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_areaLabel->hide();
    m_dragLabel->hide();
    // Drives timerEvent, which polls the screen layout and follows a window every 40 ms.
    startTimer(40);
}

AreaWindow::~AreaWindow()
{
    m_windowRectProvider.reset();
    m_publisher.reset();
    m_patches.clear();
}

QRect AreaWindow::SelectedArea() const
{
    // The stored corners may be reversed while dragging, for example (300,200) to (100,100);
    // normalising gives left 100 and top 100.
    return m_selectedArea.normalized();
}

QRect AreaWindow::GetDesktopRect() const
{
    return m_desktopRect;
}

void AreaWindow::SetSelectedArea(QRect area, const QString& title)
{
    // A non-empty title keeps any followed window's provider. An empty title goes through
    // SetTitleForCustomArea, which drops the provider and so ends following.
    if (!title.isEmpty())
        m_title = title;
    else
        SetTitleForCustomArea();
    m_selectedArea = area;
    if (!m_noDragHandle)
        DrawDragImage();
    DrawAreaLabel();
    UpdateAll();
}

void AreaWindow::SetVideoProvider(const Provider& provider)
{
    // A monitor gets a fixed, custom-titled rectangle. Any other provider only sets the title and
    // the provider here, and the frame moves on the next timer tick.
    if (provider.type == DEVICE_TYPE_MONITOR) {
        SetSelectedArea(provider.rect, QString());
        SetTitleForCustomArea();
        return;
    }
    m_title = QString::fromStdString((boost::format(" %1% ") % provider.name).str());
    m_windowRectProvider.reset(new CaptureWindowRectProvider(provider.id));
}

void AreaWindow::SetTitleForCustomArea()
{
    m_windowRectProvider.reset();
    // Only %1 to %4 are filled here. The %5 to %8 markers stay for DrawAreaLabel, whose four arg()
    // calls fill them in order, giving for example " Left: 10  Top: 20  Width: 640  Height: 480 ".
    m_customAreaTitle = QString(" %1: %5  %2: %6  %3: %7  %4: %8 ")
                            .arg(tr("Left"), tr("Top"), tr("Width"), tr("Height"));
    // When m_title equals m_customAreaTitle, the label counts as custom; DrawAreaLabel and
    // changeEvent test exactly this equality.
    m_title = m_customAreaTitle;
}

QPoint AreaWindow::CornerPointForPlace(AreaPlace place) const
{
    // Works on the stored, unnormalised corners, and each edge place shares its point with one
    // corner place; for example, Top and TopRight both give (right, top).
    const QRect& a = m_selectedArea;
    switch (place) {
    case AreaPlace::TopLeft:
    case AreaPlace::Left:
        return QPoint(a.left(), a.top());
    case AreaPlace::Top:
    case AreaPlace::TopRight:
        return QPoint(a.right(), a.top());
    case AreaPlace::Right:
    case AreaPlace::BottomRight:
        return QPoint(a.right(), a.bottom());
    case AreaPlace::Bottom:
    case AreaPlace::BottomLeft:
        return QPoint(a.left(), a.bottom());
    default:
        return OUTSIDE_OF_AREA;
    }
}

AreaWindow::AreaPlace AreaWindow::AreaForMousePosition(const QPoint& p) const
{
    // The tolerance is half the border width, so a 4 px border gives 2 px.
    const int g = m_borderWidth / 2;
    const int left = m_selectedArea.left(), top = m_selectedArea.top();
    const int right = m_selectedArea.right(), bottom = m_selectedArea.bottom();
    // min and max keep the box test valid while the stored corners are reversed.
    const bool inside = p.x() >= std::min(left, right) - g && p.x() <= std::max(left, right) + g &&
                        p.y() >= std::min(top, bottom) - g && p.y() <= std::max(top, bottom) + g;
    const struct
    {
        int x, y;
        AreaPlace place;
    } corners[] = {{left, top, AreaPlace::TopLeft},
                   {right, top, AreaPlace::TopRight},
                   {right, bottom, AreaPlace::BottomRight},
                   {left, bottom, AreaPlace::BottomLeft}};
    // Corners are tested before the inside check, so a point just outside still hits them. With
    // left 100, top 100, right 300, bottom 200 and g 2, (301,99) gives TopRight, (101,150) gives
    // Left and (200,150) gives Inside.
    for (const auto& c : corners)
        if (std::abs(c.x - p.x()) <= g && std::abs(c.y - p.y()) <= g)
            return c.place;
    if (!inside)
        return AreaPlace::Outside;
    // Edges are tried in the order top, right, bottom, left, so on a very thin area the first
    // match wins.
    if (std::abs(top - p.y()) <= g)
        return AreaPlace::Top;
    if (std::abs(right - p.x()) <= g)
        return AreaPlace::Right;
    if (std::abs(bottom - p.y()) <= g)
        return AreaPlace::Bottom;
    if (std::abs(left - p.x()) <= g)
        return AreaPlace::Left;
    return AreaPlace::Inside;
}

QRect AreaWindow::CorrectionForTheBorderWidth(const QRect& r) const
{
    const int g = m_borderWidth / 2;
    // This is the same g outset as the path DrawFrame strokes; UpdateAll uses it to pick the
    // windows to repaint.
    return r.adjusted(-g, -g, g, g);
}

void AreaWindow::setVisible(bool visible)
{
    // setWindowFlags can call setVisible itself, and the guard stops that inner call from running
    // PrepareWindowFlags again.
    if (m_windowFlagsGuard) {
        m_windowFlagsGuard = false;
        // Flags are settled before the base show or hide, so changing them afterwards cannot undo
        // the new visibility.
        PrepareWindowFlags(visible);
        m_windowFlagsGuard = true;
    }
    QWidget::setVisible(visible);
    if (visible)
        UpdateShapes();
}

void AreaWindow::PrepareWindowFlags(bool visible)
{
    const Qt::WindowFlags flags = visible ? WINDOW_FLAGS : (WINDOW_FLAGS & ~Qt::WindowStaysOnTopHint);
    // windowFlags() also carries Qt::Window for a top-level widget, so the comparison includes it;
    // setWindowFlags, which hides a window, runs only on a real change.
    if (windowFlags() != (flags | Qt::Window))
        setWindowFlags(flags);
    for (const auto& patch : m_patches)
        if (patch->windowFlags() != (flags | Qt::Window))
            patch->setWindowFlags(flags);
}

void AreaWindow::UpdatePatches()
{
    const bool wasVisible = isVisible();
    // The window stays hidden while the patches are replaced, and the earlier visibility is
    // restored at the end.
    setVisible(false);
    m_patches.clear();
    m_desktopRect = QRect();
    const QVector<QRect> screens = AreaScreens::Geometries();
    const int primary = AreaScreens::Primary();
    for (int i = 0; i < screens.size(); ++i) {
        m_desktopRect = m_desktopRect.united(screens[i]);
        // The main window covers the primary screen itself, so it gets no patch.
        if (i == primary)
            continue;
        // A null parent makes each patch its own top-level window on its screen.
        boost::shared_ptr<AreaPatch> patch(new AreaPatch(this, nullptr));
        patch->setGeometry(screens[i]);
        patch->setWindowFlags(WINDOW_FLAGS);
        patch->setAttribute(Qt::WA_TranslucentBackground);
        patch->setAttribute(Qt::WA_MouseTracking);
        m_patches.push_back(patch);
    }
    // An out-of-range primary index, as with an empty layout, leaves the geometry unchanged.
    if (primary >= 0 && primary < screens.size())
        setGeometry(screens[primary]);
    setWindowFlags(WINDOW_FLAGS);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);
    // These values are kept so CheckScreens can spot any later change.
    m_primaryScreen = primary;
    m_screens = screens;
    setVisible(wasVisible);
}

void AreaWindow::CheckScreens()
{
    const QVector<QRect> screens = AreaScreens::Geometries();
    // A different primary index or any changed geometry triggers a full rebuild and emits the
    // signal.
    if (AreaScreens::Primary() != m_primaryScreen || screens != m_screens) {
        UpdatePatches();
        emit DesktopAreaChanged();
    }
}

void AreaWindow::timerEvent(QTimerEvent*)
{
    CheckScreens();
    // Following happens only while the window is visible and a window provider is set.
    if (!isVisible() || !m_windowRectProvider)
        return;
    const QRect rect = m_windowRectProvider->GetCaptureRect();
    // An inverted rectangle or one at the sentinel means the followed window is gone.
    if (rect.right() < rect.left() || rect.bottom() < rect.top() || rect.topLeft() == OUTSIDE_OF_AREA) {
        // The followed window is gone: back to a custom area.
        if (m_publisher)
            m_publisher->NotifyStopSelectedAreaChange(nullptr, SelectedArea());
        SetTitleForCustomArea();
        DrawAreaLabel();
        return;
    }
    // SetSelectedArea keeps m_title, so the window-name label survives the move.
    if (rect != m_selectedArea)
        SetSelectedArea(rect, m_title);
}

void AreaWindow::DrawFrame(QWidget* target, const QRect& area)
{
    QPainter painter(target);
    // Source mode makes the transparent brush replace pixels inside the frame instead of blending,
    // which clears earlier drawing over the area.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QBrush(Qt::transparent, Qt::SolidPattern));
    painter.setPen(QPen(m_borderColor, m_borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const int g = m_borderWidth / 2;
    // The path is outset by g and the pen is centred on it. With width 4 and area left 100, the
    // path lies at x 98 and the pen covers roughly 96 to 100, just outside the area. Mapping
    // through the target lets patches reuse the same global rectangle.
    const QPoint topLeft = target->mapFromGlobal(QPoint(area.left() - g, area.top() - g));
    painter.drawRect(QRect(topLeft, QSize(area.width() + 2 * g, area.height() + 2 * g)));
}

void AreaWindow::DrawAreaLabel()
{
    const QRect a = SelectedArea();
    if (a.isNull())
        return;
    QString text = m_title;
    if (m_title == m_customAreaTitle) {
        // Rebuilding through tr() restores the %5 to %8 markers before they are filled, because
        // m_title itself holds the filled text afterwards.
        SetTitleForCustomArea();
        text = m_title.arg(a.left()).arg(a.top()).arg(a.width()).arg(a.height());
    }
    m_areaLabel->setText(text);
    m_areaLabel->adjustSize();
    const int w = m_areaLabel->width(), h = m_areaLabel->height();
    const int minX = std::min(m_selectedArea.left(), m_selectedArea.right());
    const int minY = std::min(m_selectedArea.top(), m_selectedArea.bottom());
    int x = minX + 1;
    // By default, the label's bottom sits 3 px above the area's top-left corner.
    int y = minY - h - 3;
    for (const QRect& screen : AreaScreens::Geometries()) {
        const QRect band(screen.left(), screen.top() + 1, screen.width(), 22);
        // Take screen top 0, label height 20 and area top 30: y is 7, which meets the 22 px band,
        // and because 7 is above 0 the label moves to 30 - 20 + 18 = 28, inside the area. With
        // area top 10, y is -13, which is at or above 0, so it moves to 21. Only the first
        // matching screen is used.
        if (QRect(x, y, w, h).intersects(band) || (screen.top() == m_desktopRect.top() && y < screen.top())) {
            x = minX + 4;
            y = y <= screen.top() ? screen.top() + 21 : minY - h + 18;
            break;
        }
    }
    // Keeps the label's right edge 2 px inside the desktop width.
    if (x + w >= m_desktopRect.width())
        x = m_desktopRect.width() - w - 2;
    m_areaLabel->move(mapFromGlobal(QPoint(x, y)));
    m_areaLabel->show();
}

void AreaWindow::DrawDragImage()
{
    const QRect a = SelectedArea();
    if (a.isNull())
        return;
    // The handle is the largest square up to the label's 32 px maximum; a 20×100 area gives a 20
    // px square at top + 40.
    const int side = std::min({a.width(), a.height(), m_dragLabel->maximumHeight()});
    m_dragLabel->setGeometry(QRect(
        mapFromGlobal(QPoint(a.left() + (a.width() - side) / 2, a.top() + (a.height() - side) / 2)),
        QSize(side, side)));
    m_dragLabel->show();
}

void AreaWindow::UpdateAll()
{
    const QRect labelRect(m_areaLabel->mapToGlobal(QPoint(0, 0)), m_areaLabel->size());
    const QRect region = CorrectionForTheBorderWidth(SelectedArea()).united(labelRect);
    // Repainting also covers the previous region, so a frame left at the old spot is erased.
    if (geometry().intersects(region) || geometry().intersects(m_lastRepaint))
        update();
    for (const auto& patch : m_patches)
        if (patch->geometry().intersects(region) || patch->geometry().intersects(m_lastRepaint))
            patch->update();
    m_lastRepaint = region;
    UpdateShapes();
}

void AreaWindow::UpdateShapes()
{
    if (!isVisible())
        return;
    QRegion input, drawn;
    if (!m_inputEverywhere) {
        // The pen lies wholly outside the area; its outer edge is this far out.
        const int m = m_borderWidth / 2 + (m_borderWidth + 1) / 2;
        const QRect area = SelectedArea();
        const QRect outer = area.adjusted(-m, -m, m, m);
        QRegion extras;
        if (m_areaLabel->isVisible())
            extras += QRect(m_areaLabel->mapToGlobal(QPoint(0, 0)), m_areaLabel->size());
        if (m_dragLabel->isVisible())
            extras += QRect(m_dragLabel->mapToGlobal(QPoint(0, 0)), m_dragLabel->size());
        // With a compositor, the input region covers the area, its frame and the labels, and the
        // drawn shape is left untouched.
        if (CompositorRunning()) {
            input = QRegion(outer) + extras;
        } else {
            // Nothing blends: only the frame and its labels are drawn, and
            // the area shows the desktop itself.
            drawn = QRegion(outer).subtracted(QRegion(area)) + extras;
            // Without a compositor, input equals the drawn region, so the inside of the area takes
            // no mouse input.
            input = drawn;
        }
    }
    auto apply = [&](QWidget* w) {
        const QPoint origin = w->mapToGlobal(QPoint(0, 0));
        // While selecting, every window takes input over its whole rectangle.
        if (m_inputEverywhere) {
            SetDrawnRegion(w, QRegion());
            SetInputRegion(w, QRegion(w->rect()));
            return;
        }
        if (!drawn.isEmpty())
            SetDrawnRegion(w, drawn.translated(-origin));
        // The regions are global, so they are moved into each window's own coordinates.
        SetInputRegion(w, input.translated(-origin));
    };
    apply(this);
    for (const auto& patch : m_patches)
        if (patch->isVisible())
            apply(patch.get());
}

void AreaWindow::SetCursorForAll(const QCursor& cursor)
{
    setCursor(cursor);
    for (const auto& patch : m_patches)
        patch->setCursor(cursor);
    // The drag label has its own cursor, so it is set too.
    m_dragLabel->setCursor(cursor);
}

void AreaWindow::paintEvent(QPaintEvent*)
{
    DrawFrame(this, SelectedArea());
}

void AreaWindow::showEvent(QShowEvent* event)
{
    Zolvex::Util::setHasShadow(static_cast<long>(winId()), false);
    QWidget::showEvent(event);
    for (const auto& patch : m_patches)
        patch->show();
    UpdateShapes();
}

void AreaWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    for (const auto& patch : m_patches)
        patch->hide();
}

void AreaWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    for (const auto& patch : m_patches)
        patch->close();
}

void AreaWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Only a custom label is re-translated; the event returns without reaching the base
        // handler.
        if (m_title == m_customAreaTitle)
            SetTitleForCustomArea();
        DrawAreaLabel();
        return;
    }
    QWidget::changeEvent(event);
}

AreaPatch::AreaPatch(AreaWindow* window, QWidget* parent) : QWidget(parent), m_window(window) {}

void AreaPatch::paintEvent(QPaintEvent*)
{
    // A patch draws nothing itself and instead renders the main window, using the patch geometry
    // as the source region.
    m_window->render(this, QPoint(0, 0), QRegion(geometry()), QWidget::DrawChildren);
}

void AreaPatch::Forward(QMouseEvent* event)
{
    // Maps the position from local to global to window coordinates, so the window sees the event
    // at the place it would have had if clicked directly.
    const QPoint global = mapToGlobal(event->pos());
    QMouseEvent copy(event->type(), m_window->mapFromGlobal(global), event->globalPos(), event->button(),
                     event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(m_window, &copy);
}

void AreaPatch::mousePressEvent(QMouseEvent* event)
{
    Forward(event);
}

void AreaPatch::mouseReleaseEvent(QMouseEvent* event)
{
    Forward(event);
}

void AreaPatch::mouseMoveEvent(QMouseEvent* event)
{
    Forward(event);
}

void AreaPatch::keyPressEvent(QKeyEvent* event)
{
    // Key presses reach the window unchanged.
    QCoreApplication::sendEvent(m_window, event);
}

bool AreaPatch::event(QEvent* event)
{
    // Activation is handed to the main window, so it keeps the keyboard, and the event is consumed
    // here.
    if (event->type() == QEvent::WindowActivate) {
        m_window->activateWindow();
        return true;
    }
    return QWidget::event(event);
}

void AreaPatch::showEvent(QShowEvent* event)
{
    Zolvex::Util::setHasShadow(static_cast<long>(winId()), false);
    QWidget::showEvent(event);
}

} // namespace Pindrel
} // namespace Zolvex

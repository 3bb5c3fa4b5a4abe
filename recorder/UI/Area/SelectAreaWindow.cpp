#include "UI/Area/SelectAreaWindow.h"

#include "Platforms/X11/Utils/PlatformUtils.h"
#include "Platforms/X11/Utils/WindowShape.h"
#include "Settings/Capture/CaptureSourceProvidersController.h"
#include "Settings/Capture/CaptureWindowRectProvider.h"
#include "Utils/CursorPosition.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace Zolvex {
namespace Pindrel {

namespace {

const QColor BACKGROUND_COLOR(0, 0, 0, 95);

} // namespace

SelectAreaWindow::SelectAreaWindow(boost::shared_ptr<CaptureSourceProvidersController> lister,
                                   boost::shared_ptr<ISelectedAreaNotificationPublisher> publisher,
                                   AreaWindow* parent)
    : AreaWindow(publisher, true, parent),
      m_selectionPublisher(publisher),
      m_lister(lister),
      m_pressPoint(0, 0),
      m_moved(false)
{
    SetInputEverywhere(true);
    SetCursorForAll(Qt::CrossCursor);
    m_selectionPublisher->RegisterNotificationSubscriber(this);
}

SelectAreaWindow::~SelectAreaWindow()
{
    m_selectionPublisher->UnregisterNotificationSubscriber(this);
}

void SelectAreaWindow::HighlightWindow(const QPoint& point)
{
    if (!m_lister)
        return;
    for (const Provider& window : m_lister->GetAvaliableDevicesByType(DEVICE_TYPE_WINDOW)) {
        const QRect rect = CaptureWindowRectProvider(window.id).GetCaptureRect();
        if (rect.contains(point)) {
            SetVideoProvider(window);
            m_highlighted = window;
            return;
        }
    }
}

void SelectAreaWindow::showEvent(QShowEvent* event)
{
    // Taken before the window maps, so the still shows the desktop itself.
    if (!CompositorRunning())
        m_desktopStill = MacTakeScreenshot(GetDesktopRect());
    AreaWindow::showEvent(event);
    m_highlighted = Provider();
    HighlightWindow(CursorPosition());
    // Escape must reach us although the window manager never focuses an
    // override-redirect window.
    activateWindow();
    grabKeyboard();
}

void SelectAreaWindow::hideEvent(QHideEvent* event)
{
    releaseKeyboard();
    m_desktopStill = QImage();
    AreaWindow::hideEvent(event);
}

void SelectAreaWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_moved = false;
    m_pressPoint = event->globalPos();
    m_selectionPublisher->NotifyStartSelectedAreaChange(this, m_pressPoint);
}

void SelectAreaWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::LeftButton) {
        if (!m_moved)
            m_selectedArea.setTopLeft(m_pressPoint);
        const int m = MinimumSide();
        const int x1 = m_selectedArea.left(), y1 = m_selectedArea.top();
        const int x = event->globalPos().x(), y = event->globalPos().y();
        const int x2 = std::abs(x1 - x) < m ? (x1 < x ? x1 + m : x1 - m) : x;
        const int y2 = std::abs(y1 - y) < m ? (y1 < y ? y1 + m : y1 - m) : y;
        // The cursor marks the far edge, not the last pixel: the area runs
        // from the anchor up to the pixel before the cursor, whichever way.
        m_selectedArea.setBottomRight(QPoint(x2 > x1 ? x2 - 1 : x2 + 1, y2 > y1 ? y2 - 1 : y2 + 1));
        SetTitleForCustomArea();
        DrawAreaLabel();
    } else {
        HighlightWindow(CursorPosition());
    }
    m_moved = true;
    m_selectionPublisher->NotifySelectedAreaChanged(this, m_selectedArea);
    UpdateAll();
}

void SelectAreaWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    Provider p;
    if (!m_moved && m_highlighted.type == DEVICE_TYPE_WINDOW)
        p = m_highlighted;
    p.type = DEVICE_TYPE_MONITOR;
    p.id = m_lister ? m_lister->GetCurrentDeviceByType(DEVICE_TYPE_MONITOR) : 0;
    p.screenType = 3;
    p.rect = SelectedArea();
    m_selectionPublisher->NotifyAreaDidSelected(this, p);
}

void SelectAreaWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        m_selectionPublisher->NotifyAreaDidSelected(this, Provider());
}

void SelectAreaWindow::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        const QRect desktop = GetDesktopRect();
        const QPoint origin = mapFromGlobal(desktop.topLeft());
        if (!m_desktopStill.isNull()) {
            // Nothing blends our windows: dim a still of the desktop and
            // show the area itself undimmed.
            painter.drawImage(origin, m_desktopStill);
            painter.fillRect(QRect(origin, desktop.size()), BACKGROUND_COLOR);
            // An empty source rectangle would make QPainter draw the whole
            // still, undimmed: the case before any area is chosen.
            const QRect source =
                SelectedArea().translated(-desktop.topLeft()).intersected(m_desktopStill.rect());
            if (!source.isEmpty())
                painter.drawImage(mapFromGlobal(source.topLeft() + desktop.topLeft()), m_desktopStill, source);
        } else {
            painter.fillRect(QRect(origin, desktop.size()), BACKGROUND_COLOR);
        }
    }
    if (m_desktopStill.isNull()) {
        AreaWindow::paintEvent(event);
        return;
    }
    // Over the still the frame is drawn without clearing the inside.
    QPainter painter(this);
    const int g = GetBorderWidth() / 2;
    painter.setPen(QPen(GetBorderColor(), GetBorderWidth(), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    const QRect area = SelectedArea();
    painter.drawRect(QRect(mapFromGlobal(QPoint(area.left() - g, area.top() - g)),
                           QSize(area.width() + 2 * g, area.height() + 2 * g)));
}

} // namespace Pindrel
} // namespace Zolvex

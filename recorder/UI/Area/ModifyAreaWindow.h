// Frames the chosen capture area and lets the user move it (inside or by the
// drag handle) and resize it (edges and corners). Every change keeps both
// sides at least the minimum and the area wholly on the screens; an area
// covering one whole screen jumps to another screen as a whole. It lies over
// the capture panel, so it passes hover, cursors and tool tips on to it.
#pragma once

#include "UI/Area/AreaWindow.h"
#include "UI/Area/SelectionNotifications.h"

#include <QCursor>
#include <QPointer>

class QTimer;

namespace Zolvex {
namespace Pindrel {

class MainWindow;

class ModifyAreaWindow : public AreaWindow, public virtual ISelectionAreaNotificationSubscriber
{
    Q_OBJECT
    Q_INTERFACES(Zolvex::Pindrel::ISelectionAreaNotificationSubscriber)

public:
    ModifyAreaWindow(boost::shared_ptr<ISelectedAreaNotificationPublisher> publisher, AreaWindow* parent);
    ~ModifyAreaWindow() override;

    void SetMainWindow(MainWindow* window);
    // Takes the area only when it fits; then tells the other subscribers.
    bool SelectArea(const QRect& area);
    bool ItIsPossibleSelectArea(const QRect& area) const;
    QRegion GetUnionScreensRegion() const;
    QRect GetAdjustedFrameRect(QPoint offset);
    QWidget* FindWidget(const QPoint& p);
    void SetCursorForMousePosition(const QPoint& p, bool checkButtons);

    void OnSelectedAreaChanged(QRect area) override;
    void OnStartSelectedAreaChange(QPoint) override {}
    void OnStopSelectedAreaChange(QRect) override {}
    void OnAreaDidSelected(const Provider&) override {}

private slots:
    void CheckActiveWindow();
    void CheckCursor();
    void ShowToolTip();
    void HideToolTip();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool m_moving;
    QPoint m_lastMousePosition;
    bool m_resizing;
    bool m_screenJump;
    AreaPlace m_grabbedPlace;
    boost::shared_ptr<ISelectedAreaNotificationPublisher> m_modifyPublisher;
    QCursor m_resizeCursor;
    QPointer<QWidget> m_hoveredWidget;
    QPoint m_lastHoverPosition;
    QPointer<QWidget> m_toolTipWidget;
    QPoint m_toolTipPosition;
    QTimer* m_showToolTipTimer;
    QTimer* m_hideToolTipTimer;
    QPointer<MainWindow> m_mainWindow;
};

} // namespace Pindrel
} // namespace Zolvex

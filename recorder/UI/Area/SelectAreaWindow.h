// Covers the whole desktop, dimmed, while the user picks what to record: the
// window under the cursor is framed, a click takes it, a drag with the left
// button draws a free rectangle, Escape cancels.
#pragma once

#include "UI/Area/AreaWindow.h"
#include "UI/Area/SelectionNotifications.h"

#include <QImage>

namespace Zolvex {
namespace Pindrel {

class CaptureSourceProvidersController;

class SelectAreaWindow : public AreaWindow, public virtual ISelectionAreaNotificationSubscriber
{
    Q_OBJECT
    Q_INTERFACES(Zolvex::Pindrel::ISelectionAreaNotificationSubscriber)

public:
    SelectAreaWindow(boost::shared_ptr<CaptureSourceProvidersController> lister,
                     boost::shared_ptr<ISelectedAreaNotificationPublisher> publisher, AreaWindow* parent);
    ~SelectAreaWindow() override;

    // The selection window ignores what the others publish.
    void OnSelectedAreaChanged(QRect) override {}
    void OnStartSelectedAreaChange(QPoint) override {}
    void OnStopSelectedAreaChange(QRect) override {}
    void OnAreaDidSelected(const Provider&) override {}

    // Frames the first listed window containing the point.
    void HighlightWindow(const QPoint& point);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    boost::shared_ptr<ISelectedAreaNotificationPublisher> m_selectionPublisher;
    boost::shared_ptr<CaptureSourceProvidersController> m_lister;
    QPoint m_pressPoint;
    bool m_moved;
    Provider m_highlighted;
    // Without a compositor the dimming is drawn over a still of the desktop.
    QImage m_desktopStill;
};

} // namespace Pindrel
} // namespace Zolvex

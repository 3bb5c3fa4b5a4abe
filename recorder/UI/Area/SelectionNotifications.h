// The capture area's publish-and-subscribe channel shared by the selection
// window, the modification window and the capture panel. A sender never
// hears its own news; a null sender reaches everybody.
#pragma once

#include "Core/Provider.h"

#include <QObject>
#include <QPoint>
#include <QRect>

#include <vector>

namespace Zolvex {
namespace Pindrel {

class ISelectionAreaNotificationSubscriber
{
public:
    virtual ~ISelectionAreaNotificationSubscriber() = default;
    // The area now is this rectangle.
    virtual void OnSelectedAreaChanged(QRect area) = 0;
    // The left button went down at this global point.
    virtual void OnStartSelectedAreaChange(QPoint point) = 0;
    // A move or resize ended, or the followed window is gone.
    virtual void OnStopSelectedAreaChange(QRect area) = 0;
    // The selection is finished; an empty provider (type 0) means cancelled.
    virtual void OnAreaDidSelected(const Provider& provider) = 0;
};

class ISelectedAreaNotificationPublisher
{
public:
    virtual ~ISelectedAreaNotificationPublisher() = default;
    virtual void RegisterNotificationSubscriber(ISelectionAreaNotificationSubscriber* subscriber) = 0;
    virtual void UnregisterNotificationSubscriber(ISelectionAreaNotificationSubscriber* subscriber) = 0;
    virtual void NotifySelectedAreaChanged(ISelectionAreaNotificationSubscriber* sender, QRect area) = 0;
    virtual void NotifyStartSelectedAreaChange(ISelectionAreaNotificationSubscriber* sender, QPoint point) = 0;
    virtual void NotifyStopSelectedAreaChange(ISelectionAreaNotificationSubscriber* sender, QRect area) = 0;
    virtual void NotifyAreaDidSelected(ISelectionAreaNotificationSubscriber* sender, Provider provider) = 0;
};

// Keeps plain pointers in registration order; owns none of them. GUI thread.
class SelectedAreaNotificationPublisher : public virtual ISelectedAreaNotificationPublisher
{
public:
    // Both throw for a null subscriber; registering twice keeps one entry.
    void RegisterNotificationSubscriber(ISelectionAreaNotificationSubscriber* subscriber) override;
    void UnregisterNotificationSubscriber(ISelectionAreaNotificationSubscriber* subscriber) override;
    void NotifySelectedAreaChanged(ISelectionAreaNotificationSubscriber* sender, QRect area) override;
    void NotifyStartSelectedAreaChange(ISelectionAreaNotificationSubscriber* sender, QPoint point) override;
    void NotifyStopSelectedAreaChange(ISelectionAreaNotificationSubscriber* sender, QRect area) override;
    void NotifyAreaDidSelected(ISelectionAreaNotificationSubscriber* sender, Provider provider) override;

private:
    template <typename F>
    void Deliver(ISelectionAreaNotificationSubscriber* sender, F f);

    std::vector<ISelectionAreaNotificationSubscriber*> m_subscribers;
};

} // namespace Pindrel
} // namespace Zolvex

Q_DECLARE_INTERFACE(Zolvex::Pindrel::ISelectionAreaNotificationSubscriber, "ISelectionAreaNotificationSubscriber")

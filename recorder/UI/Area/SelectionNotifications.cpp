/*
 * Keeps the list of capture-area subscribers and passes each notification on to them. Register and
 * Unregister reject null first and keep at most one entry per pointer. Each Notify method wraps
 * its callback in a lambda and hands it to Deliver. Deliver walks a snapshot of the list and skips
 * the sender, so a null sender reaches every subscriber.
 */
#include "UI/Area/SelectionNotifications.h"

#include <Zolvex/Exception>

#include <algorithm>

namespace Zolvex {
namespace Pindrel {

namespace {

// Returns quietly for a non-null subscriber. Otherwise it throws with the call stack and the
// caller's function, file and line, so the error points at the public method and not at this
// helper.
void CheckSubscriber(ISelectionAreaNotificationSubscriber* subscriber, const char* function, const char* file,
                     int line)
{
    if (subscriber)
        return;
    boost::throw_exception(Zolvex::Exception() << Zolvex::TagDescription("Notification Subscriber handler is NULL!")
                                               << Zolvex::TagCallStack(Zolvex::GetCallStack()),
                           boost::source_location(file, line, function));
}

} // namespace

void SelectedAreaNotificationPublisher::RegisterNotificationSubscriber(ISelectionAreaNotificationSubscriber* subscriber)
{
    CheckSubscriber(subscriber, BOOST_CURRENT_FUNCTION, __FILE__, __LINE__);
    // A linear search keeps each pointer at most once, so a subscriber registered twice still gets
    // one call per notification.
    if (std::find(m_subscribers.begin(), m_subscribers.end(), subscriber) == m_subscribers.end())
        m_subscribers.push_back(subscriber);
}

void SelectedAreaNotificationPublisher::UnregisterNotificationSubscriber(
    ISelectionAreaNotificationSubscriber* subscriber)
{
    CheckSubscriber(subscriber, BOOST_CURRENT_FUNCTION, __FILE__, __LINE__);
    // Only the matching entry is erased; a pointer that was never registered is ignored without
    // error.
    auto it = std::find(m_subscribers.begin(), m_subscribers.end(), subscriber);
    if (it != m_subscribers.end())
        m_subscribers.erase(it);
}

template <typename F>
void SelectedAreaNotificationPublisher::Deliver(ISelectionAreaNotificationSubscriber* sender, F f)
{
    // A copy, so that a subscriber leaving during delivery cannot break the walk.
    const std::vector<ISelectionAreaNotificationSubscriber*> subscribers = m_subscribers;
    // With a null sender the second test excludes no one, since Register admits only non-null
    // pointers.
    for (ISelectionAreaNotificationSubscriber* s : subscribers)
        if (s && s != sender)
            f(s);
}

void SelectedAreaNotificationPublisher::NotifySelectedAreaChanged(ISelectionAreaNotificationSubscriber* sender,
                                                                  QRect area)
{
    // The lambda takes area by reference; the parameter outlives the whole Deliver call, so the
    // reference stays valid.
    Deliver(sender, [&](ISelectionAreaNotificationSubscriber* s) { s->OnSelectedAreaChanged(area); });
}

void SelectedAreaNotificationPublisher::NotifyStartSelectedAreaChange(ISelectionAreaNotificationSubscriber* sender,
                                                                      QPoint point)
{
    Deliver(sender, [&](ISelectionAreaNotificationSubscriber* s) { s->OnStartSelectedAreaChange(point); });
}

void SelectedAreaNotificationPublisher::NotifyStopSelectedAreaChange(ISelectionAreaNotificationSubscriber* sender,
                                                                     QRect area)
{
    Deliver(sender, [&](ISelectionAreaNotificationSubscriber* s) { s->OnStopSelectedAreaChange(area); });
}

void SelectedAreaNotificationPublisher::NotifyAreaDidSelected(ISelectionAreaNotificationSubscriber* sender,
                                                              Provider provider)
{
    Deliver(sender, [&](ISelectionAreaNotificationSubscriber* s) { s->OnAreaDidSelected(provider); });
}

} // namespace Pindrel
} // namespace Zolvex

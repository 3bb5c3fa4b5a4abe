/*
 * Saves the object's blocking state at construction. revert, and the destructor through it,
 * restore that state whatever block and unblock did in between.
 */
#include "Utils/SignalBlocker.h"

#include <QObject>

namespace Zolvex {
namespace Pindrel {

SignalBlocker::SignalBlocker(QObject* object, bool blockNow) : m_object(object)
{
    if (!m_object)
        return;
    // Taken before blocking, or a blocker made with blockNow would remember itself.
    m_wasBlocked = m_object->signalsBlocked();
    if (blockNow)
        m_object->blockSignals(true);
}

SignalBlocker::~SignalBlocker() { revert(); }

void SignalBlocker::block()
{
    if (m_object)
        m_object->blockSignals(true);
}

void SignalBlocker::unblock()
{
    if (m_object)
        m_object->blockSignals(false);
}

void SignalBlocker::revert()
{
    if (m_object)
        m_object->blockSignals(m_wasBlocked);
}

} // namespace Pindrel
} // namespace Zolvex

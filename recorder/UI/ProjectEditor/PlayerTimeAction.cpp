/*
 * Implements the time action, which follows the widget's PositionChanged signal and calls its
 * function when the position moves forward across its time, and the pause barrier, whose function
 * pauses the widget.
 */
#include "UI/ProjectEditor/PlayerTimeAction.h"

#include "UI/ProjectEditor/PlayerWidget.h"

namespace Zolvex {
namespace Pindrel {

// The last position starts at the current play time, so if the player already stands at or past
// the time, nothing fires until the position drops below it and crosses it again.
PlayerTimeAction::PlayerTimeAction(PlayerWidget& widget, qint64 time, boost::function<void(qint64)> action)
    : QObject(nullptr), m_widget(widget), m_time(time), m_lastPosition(widget.GetCurrentPlayTime()),
      m_action(action)
{
    connect(&widget, SIGNAL(PositionChanged(qint64)), this, SLOT(Handler(qint64)));
}

PlayerTimeAction::~PlayerTimeAction() {}

void PlayerTimeAction::Handler(qint64 position)
{
    if (position == m_lastPosition)
        return;
    const qint64 previous = m_lastPosition;
    m_lastPosition = position;
    // Fires only on a forward crossing: with a time of 500, a move from 400 to 600 or from 400 to
    // exactly 500 calls the action, while 600 to 700 or a backward seek from 700 to 300 does not;
    // an empty function never fires.
    if (m_action && previous < m_time && m_time <= position)
        m_action(position);
}

// The lambda holds a reference to the widget, so the widget must outlive the barrier.
PlayerPauseBarrier::PlayerPauseBarrier(PlayerWidget& widget, qint64 time)
    : PlayerTimeAction(widget, time, [&widget](qint64) { widget.Pause(); })
{
}

} // namespace Pindrel
} // namespace Zolvex

// Runs a function whenever the play position crosses a time going forward;
// the pause barrier pauses the player there.
#pragma once

#include <QObject>

#include <boost/function.hpp>

namespace Zolvex {
namespace Pindrel {

class PlayerWidget;

class PlayerTimeAction : public QObject
{
    Q_OBJECT
public:
    PlayerTimeAction(PlayerWidget& widget, qint64 time, boost::function<void(qint64)> action);
    ~PlayerTimeAction() override;

public slots:
    void Handler(qint64 position);

protected:
    PlayerWidget& m_widget;

private:
    qint64 m_time;
    qint64 m_lastPosition;
    boost::function<void(qint64)> m_action;
};

class PlayerPauseBarrier : public PlayerTimeAction
{
public:
    PlayerPauseBarrier(PlayerWidget& widget, qint64 time);
};

} // namespace Pindrel
} // namespace Zolvex

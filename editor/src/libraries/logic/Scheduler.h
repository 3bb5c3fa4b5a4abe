#pragma once

// A deferred, coalescing call: every request (a QEvent of type QEvent::User
// posted to the scheduler, from any thread) that arrives while a call is
// pending folds into that one call of the owner's member function, made on
// the scheduler's own thread once the interval has passed. With interval 0
// a burst of requests made during one pass of the event loop gives one call
// on the next pass.
//
//     QCoreApplication::postEvent(scheduler, new QEvent(QEvent::User));

#include <QEvent>
#include <QObject>
#include <QTimerEvent>

#include <functional>

template <class T>
class Scheduler : public QObject
{
public:
    // The member function's result, if it has one, is dropped.
    template <class R>
    Scheduler(T* owner, R (T::*method)(), int interval, bool enabled = true)
        : QObject(nullptr)
        , owner(owner)
        , method([method](T* o) { (o->*method)(); })
        , interval(interval)
        , enabled(enabled)
    {
    }

    // A pending call dies with the scheduler; queued requests too.
    ~Scheduler() override = default;

    bool isPending() const { return timerId != 0; }

protected:
    void customEvent(QEvent*) override
    {
        if (timerId == 0 && enabled)
            timerId = startTimer(interval);
    }

    void timerEvent(QTimerEvent*) override
    {
        killTimer(timerId);
        timerId = 0;
        // The call may destroy the owner and this scheduler with it, so
        // nothing of this object is touched once it has begun.
        const std::function<void(T*)> call = method;
        T* const target = owner;
        call(target);
    }

private:
    T* const owner;
    const std::function<void(T*)> method;
    const int interval;
    int timerId = 0;
    const bool enabled;
};

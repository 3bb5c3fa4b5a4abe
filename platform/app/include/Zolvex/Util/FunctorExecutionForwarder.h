// Running functions on a chosen thread, and small function-holding QObjects.
#pragma once

#include <QObject>
#include <boost/function.hpp>

namespace Zolvex {
namespace Util {

// Runs forwarded functions, in order, on the thread that created it (its
// event loop). Forward never waits; calls still queued when the forwarder
// is destroyed are dropped.
class FunctorExecutionForwarder : public QObject
{
    Q_OBJECT
public:
    explicit FunctorExecutionForwarder(QObject* parent = nullptr);

    void Forward(const boost::function<void()>& function);
};

// A QObject whose slot execute() runs a stored function.
class LambdaQt4 : public QObject
{
    Q_OBJECT
public:
    explicit LambdaQt4(const boost::function<void()>& function, QObject* parent = nullptr);

public slots:
    void execute();

private:
    boost::function<void()> m_function;
};

// Runs a function the first time `sender` emits `signal` (a SIGNAL() text),
// then deletes itself. Throws std::logic_error (with the call stack) when
// the signal cannot be connected.
class OneTimeExecutor : public QObject
{
    Q_OBJECT
public:
    OneTimeExecutor(QObject* sender, const char* signal, const boost::function<void()>& function);

private slots:
    void execute();

private:
    boost::function<void()> m_function;
    bool m_done = false;
};

} // namespace Util
} // namespace Zolvex

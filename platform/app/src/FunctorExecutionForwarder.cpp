/*
 * Three QObject helpers that run a boost::function. Forward queues it on the forwarder's thread.
 * LambdaQt4 runs it from its execute slot. OneTimeExecutor runs it on the first emission of a
 * signal and then deletes itself.
 */
#include <Zolvex/Exception>
#include <Zolvex/Util/FunctorExecutionForwarder.h>

#include <QMetaObject>

namespace Zolvex {
namespace Util {

FunctorExecutionForwarder::FunctorExecutionForwarder(QObject* parent) : QObject(parent) {}

void FunctorExecutionForwarder::Forward(const boost::function<void()>& function)
{
    // An empty function is dropped.
    if (!function)
        return;
    // Queued even on the owning thread, so Forward never runs the call itself.
    QMetaObject::invokeMethod(this, [function]() { function(); }, Qt::QueuedConnection);
}

LambdaQt4::LambdaQt4(const boost::function<void()>& function, QObject* parent)
    : QObject(parent), m_function(function)
{
}

void LambdaQt4::execute()
{
    if (m_function)
        m_function();
}

// Parented to the sender, so it is destroyed with the sender if the signal never fires; throws
// when the connection cannot be made.
OneTimeExecutor::OneTimeExecutor(QObject* sender, const char* signal, const boost::function<void()>& function)
    : QObject(sender), m_function(function)
{
    if (!sender || !signal || !connect(sender, signal, this, SLOT(execute()))) {
        throw AddStack(std::string("OneTimeExecutor: cannot connect to ") + (signal ? signal : "(null)"));
    }
}

void OneTimeExecutor::execute()
{
    if (m_done)
        return;
    m_done = true;
    disconnect();
    if (m_function)
        m_function();
    deleteLater();
}

} // namespace Util
} // namespace Zolvex

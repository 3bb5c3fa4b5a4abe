// Blocks a QObject's signals for a scope and then restores the state the
// object had before.
#pragma once

class QObject;

namespace Zolvex {
namespace Pindrel {

class SignalBlocker
{
public:
    // A null object is allowed; every operation then does nothing.
    SignalBlocker(QObject* object, bool blockNow);
    ~SignalBlocker();

    SignalBlocker(const SignalBlocker&) = delete;
    SignalBlocker& operator=(const SignalBlocker&) = delete;

    void block();
    void unblock();
    void revert();

private:
    QObject* m_object;
    bool m_wasBlocked = false;
};

} // namespace Pindrel
} // namespace Zolvex

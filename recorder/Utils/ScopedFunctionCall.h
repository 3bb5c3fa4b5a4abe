// Pairs an enter callback with a leave callback: leave runs once for every
// enter, at the latest when the guard goes away.
#pragma once

#include <boost/function.hpp>

namespace Zolvex {
namespace Util {

class ScopedFunctionCall
{
public:
    ScopedFunctionCall(boost::function<void()> enter, boost::function<void()> leave, bool enterNow);
    ~ScopedFunctionCall();

    ScopedFunctionCall(const ScopedFunctionCall&) = delete;
    ScopedFunctionCall& operator=(const ScopedFunctionCall&) = delete;

    void ScopeEnter();
    void ScopeLeave();
    bool IsScopeEntered() const { return m_entered; }

private:
    bool m_entered = false;
    boost::function<void()> m_enter;
    boost::function<void()> m_leave;
};

} // namespace Util
} // namespace Zolvex

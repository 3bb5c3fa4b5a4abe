/*
 * Runs the enter callback only when not entered and the leave callback only after an enter, with
 * m_entered pairing the two. The destructor leaves any scope still entered.
 */
#include "Utils/ScopedFunctionCall.h"

#include <glog/logging.h>

#include <exception>

namespace Zolvex {
namespace Util {

ScopedFunctionCall::ScopedFunctionCall(boost::function<void()> enter, boost::function<void()> leave, bool enterNow)
    : m_enter(enter), m_leave(leave)
{
    if (enterNow)
        ScopeEnter();
}

ScopedFunctionCall::~ScopedFunctionCall()
{
    // A throwing leave callback must not take the program down from here.
    try {
        ScopeLeave();
    } catch (const std::exception& e) {
        LOG(ERROR) << __PRETTY_FUNCTION__ << ": leave callback failed: " << e.what();
    } catch (...) {
        LOG(ERROR) << __PRETTY_FUNCTION__ << ": leave callback failed";
    }
}

void ScopedFunctionCall::ScopeEnter()
{
    if (m_entered)
        return;
    if (m_enter)
        m_enter();
    // The flag is set only after enter returns, so an enter that throws leaves nothing for leave
    // to undo.
    m_entered = true;
}

void ScopedFunctionCall::ScopeLeave()
{
    if (!m_entered)
        return;
    if (m_leave)
        m_leave();
    // A leave that throws keeps the scope entered, so the destructor calls leave once more.
    m_entered = false;
}

} // namespace Util
} // namespace Zolvex

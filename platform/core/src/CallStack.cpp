#include <Zolvex/Exception>

#include <boost/stacktrace.hpp>
#include <sstream>

namespace Zolvex {

std::string GetCallStack()
{
    std::ostringstream out;
    // Skip this function's own frame.
    out << boost::stacktrace::stacktrace(1, 64);
    return out.str();
}

std::logic_error AddStack(const std::string& message)
{
    return std::logic_error(message + "\n" + GetCallStack());
}

} // namespace Zolvex

/*
 * Captures the calling thread's stack as text, appends it to messages of logic errors, and strips
 * such a stack off text again at its first frame line.
 */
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

std::string WithoutCallStack(const std::string& text)
{
    // A frame line reads " 0# function at file:line".
    for (std::size_t line = text.find('\n'); line != std::string::npos; line = text.find('\n', line + 1)) {
        // A line is a frame when spaces are followed by at least one digit and then '#', so "msg\n
        // 0# f at a:1" gives back "msg".
        std::size_t k = text.find_first_not_of(' ', line + 1);
        const std::size_t digits = k == std::string::npos ? k : text.find_first_not_of("0123456789", k);
        if (digits != std::string::npos && digits > k && text[digits] == '#')
            return text.substr(0, line);
    }
    return text;
}

std::logic_error AddStack(const std::string& message)
{
    return std::logic_error(message + "\n" + GetCallStack());
}

} // namespace Zolvex

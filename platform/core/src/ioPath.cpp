/*
 * Turns a stored boost filesystem path into an absolute one.
 */
#include <Zolvex/ioPath>

#include <boost/filesystem/operations.hpp>

namespace Zolvex {

ioPath ioPath::absolute_path() const { return boost::filesystem::absolute(m_path); }

} // namespace Zolvex

// The recorder's process: set-up in a fixed order, the single-instance lock,
// the main controller, the event loop and the teardown.
#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <string>

namespace Zolvex {
namespace Pindrel {

class IMainController;

extern const std::string OLD_PN_MUTEX_NAME;
extern const std::string NEW_PN_MUTEX_NAME;

// Makes the main controller; main passes the real one, tests their own.
typedef boost::function<boost::shared_ptr<IMainController>()> MainControllerFactory;
boost::shared_ptr<IMainController> CreateMainController();

// The whole of main: the event loop's exit code; 1 when another recorder of
// this user runs or when an exception ends the set-up.
int RunRecorder(int argc, char** argv, const MainControllerFactory& createController);

} // namespace Pindrel
} // namespace Zolvex

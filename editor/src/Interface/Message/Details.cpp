/*
 * Builds and tears down agents: only a named agent logs "created" and "destroyed" at level 25,
 * which log writes through VLOG(2), since 25 / 10 = 2.
 */
#include "Message/Details.h"

namespace Message {
namespace Details {

namespace {
const int lifecycleLevel = 25;
}

Agent::Agent(const std::string& name)
    : logsLifecycle(true)
    , name(name)
{
    log("created", lifecycleLevel);
}

Agent::Agent(const Agent& owner)
    : logsLifecycle(false)
    , name(owner.name)
{
}

Agent::Agent()
    : logsLifecycle(false)
{
}

Agent::~Agent()
{
    if (logsLifecycle)
        log("destroyed", lifecycleLevel);
}

} // namespace Details
} // namespace Message

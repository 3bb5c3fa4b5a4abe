#pragma once

// The agent: identity and name of every message participant, and the writer
// of the delivery log. Its three log statements stay in this header, on lines
// 50, 52 and 54, under glog's per-module verbosity name "Details".

#include <glog/logging.h>

#include <ostream>
#include <string>

namespace Message {
namespace Details {

class Agent
{
public:
    // A named agent writes "created" now and "destroyed" when it goes.
    explicit Agent(const std::string& name);
    // A companion borrows its owner's name and writes no lifecycle lines.
    Agent(const Agent& owner);
    ~Agent();

    Agent& operator=(const Agent&) = delete;

    // One line for a published message (or a plain text): the name, ": ",
    // then the message's text. Levels: up to 9 WARNING, 10..19 INFO,
    // 20 and above VLOG(level / 10). Nothing is formatted unless the line
    // is going to be written.
    template <class M>
    void log(const M& message, int level);

    const bool logsLifecycle;
    const std::string name;

protected:
    // For intermediate bases only, whose initialiser of the virtual Agent is
    // never run: the most derived class names the agent (or copies one).
    Agent();
};

template <class M>
void Agent::log(const M& message, int level)
{
    // A line that glog would drop is not formatted either: the dump
    // remembers what it has shown, and it has shown nothing.
    const bool warningOn = FLAGS_minloglevel <= google::GLOG_WARNING;
    const bool infoOn = FLAGS_minloglevel <= google::GLOG_INFO;
    if (level < 10) {
        if (warningOn) LOG(WARNING) << name << ": " << message;
    } else if (level < 20) {
        if (infoOn) LOG(INFO) << name << ": " << message;
    } else if (infoOn) {
        VLOG(level / 10) << name << ": " << message;
    }
}

} // namespace Details
} // namespace Message

#pragma once

// Stand-in records, test agents and a glog capture for the message tests.

#include "Message/Message.h"

#include <glog/logging.h>

#include <functional>
#include <memory>
#include <set>
#include <ostream>
#include <string>
#include <vector>

namespace Test {

struct Story
{
    int id = 0;
};

struct Part
{
    int id = 0;
    int volume = 0;
    bool selected = false;
};

struct Composition
{
    int id = 0;
};

// A record that belongs to a composition, like an area, range or marker.
struct Child : Message::Forwarder<Child, Composition>
{
    const Composition* parent = nullptr;
};

struct Range : Child
{
    int id = 0;
};

// A command about a whole story.
struct Undo : Message::Types::Message<Story>
{
    Undo(const Story* story, int kind)
        : ::Message::Types::Message<Story>(story)
        , kind(kind)
    {
    }
    int kind;
};

// Counts how often the log formatted a part, so tests can tell that a
// line that is not written is not formatted either.
struct DumpCount
{
    static int& full()
    {
        static int n = 0;
        return n;
    }
    static int& reference()
    {
        static int n = 0;
        return n;
    }
};

} // namespace Test

// The parts' dump, plugged in through the log hook.
namespace Message {
namespace Logger {
template <>
struct Dump<Test::Part>
{
    static void full(std::ostream& stream, const Test::Part* part)
    {
        ++Test::DumpCount::full();
        stream << " {part " << (part ? std::to_string(part->id) : "NULL") << "}";
    }
    static void reference(std::ostream& stream, const Test::Part* part)
    {
        ++Test::DumpCount::reference();
        stream << " {#part " << (part ? std::to_string(part->id) : "NULL") << "}";
    }
};
} // namespace Logger
} // namespace Message

namespace Test {

using Message::Types::Add;
using Message::Types::Added;
using Message::Types::Change;
using Message::Types::Changed;
using Message::Types::Remove;
using Message::Types::Removed;

// Every notify appends "<agent name>:<word>" to the shared journal, then
// runs the optional hook.
class Listener : public Message::Subscriber<Added<Part>, Changed<Part>, Removed<Part>, Add<Part>, Change<Part>,
                     Added<Range>, Changed<Range>, Add<Range>, Added<Composition>, Undo>
{
public:
    Listener(const std::string& name, std::vector<std::string>& journal)
        : Message::Details::Agent(name)
        , journal(journal)
    {
    }

    template <class T>
    void follow(const T* object)
    {
        Message::Details::Subscriber<T>::subscribe(object);
    }

    template <class T>
    void leave(const T* object)
    {
        Message::Details::Subscriber<T>::unsubscribe(object);
    }

    template <class T>
    bool follows(const T* object) const
    {
        return Message::Details::Subscriber<T>::isSubscribed(object);
    }

    template <class T>
    const std::set<const T*>& subscriptions() const
    {
        return Message::Details::Subscriber<T>::subscriptions();
    }

    Message::Details::Agent* agent() { return this; }
    const std::string& agentName() const { return name; }

    std::function<void(const std::string& word)> hook;

    void notify(const Added<Part>&) override { hit("added"); }
    void notify(const Changed<Part>&) override { hit("changed"); }
    void notify(const Removed<Part>&) override { hit("removed"); }
    void notify(const Add<Part>&) override { hit("add"); }
    void notify(const Change<Part>&) override { hit("change"); }
    void notify(const Added<Range>&) override { hit("added range"); }
    void notify(const Changed<Range>&) override { hit("changed range"); }
    void notify(const Add<Range>&) override { hit("add range"); }
    void notify(const Added<Composition>&) override { hit("added composition"); }
    void notify(const Undo&) override { hit("undo"); }

private:
    void hit(const std::string& word)
    {
        journal.push_back(agentName() + ":" + word);
        if (hook)
            hook(word); // may destroy this listener
    }

    std::vector<std::string>& journal;
};

class Sender : public Message::Publisher<Add<Part>, Change<Part>, Remove<Part>, Added<Part>, Changed<Part>,
                   Removed<Part>, Added<Range>, Changed<Range>, Add<Range>, Undo>
{
public:
    explicit Sender(const std::string& name)
        : Message::Details::Agent(name)
    {
    }

    template <class M>
    void send(const M& message, int level = 25)
    {
        publish(message, level);
    }
};

// Collects glog lines while it exists; verbosity of the message log starts
// off and the minimum severity at INFO.
class LogCapture : public google::LogSink
{
public:
    struct Line
    {
        google::LogSeverity severity;
        std::string file;
        int line;
        std::string text;
    };

    LogCapture()
    {
        savedMinLogLevel = FLAGS_minloglevel;
        FLAGS_minloglevel = google::GLOG_INFO;
        google::SetVLOGLevel("Details", 0);
        google::AddLogSink(this);
    }
    ~LogCapture() override
    {
        google::RemoveLogSink(this);
        google::SetVLOGLevel("Details", 0);
        FLAGS_minloglevel = savedMinLogLevel;
    }

    void verbosity(int level) { google::SetVLOGLevel("Details", level); }

    void send(google::LogSeverity severity, const char*, const char* baseFile, int line,
        const google::LogMessageTime&, const char* message, size_t length) override
    {
        lines.push_back({severity, baseFile, line, std::string(message, length)});
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const Line& l : lines)
            result.push_back(l.text);
        return result;
    }

    std::vector<Line> lines;

private:
    int savedMinLogLevel;
};

} // namespace Test

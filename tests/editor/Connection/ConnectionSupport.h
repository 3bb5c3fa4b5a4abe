/*
 * Gives the connection tests three plain record types whose addresses act as sources and targets.
 * Probe, a typed connection view, writes each callback it receives into a shared Journal, so a
 * test can check the exact order of callbacks across several views. Probe can also run a hook from
 * inside connectionAdded to make nested requests. LogCapture changes glog's global minimum level
 * and the verbosity of the "Details" module while it exists, and collects every message in
 * between. The Journal a probe writes to is held by reference and must outlive the probe.
 */
#pragma once

// Stand-in records, a connection view that notes its callbacks and a glog
// capture for the connection tests.

#include "Connection/Synchronizer.h"
#include "Connection/View.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Test {

// Tests compare whole journals with EXPECT_EQ, so both the order of entries and repeated entries
// count.
typedef std::vector<std::string> Journal;

// Things a connection relates; only their addresses and names matter.
struct Clip
{
    std::string name;
};

struct Frame
{
    std::string name;
};

struct Tag
{
    std::string name;
};

// Notes every typed callback as "<agent> <callback> <names>" in the shared
// journal; the hooks run after the note.
template <class S, class T>
class Probe : public Connection::View<S, T>
{
public:
    typedef Connection::View<S, T> Base;

    Probe(const std::string& name, Journal& journal)
        : Message::Details::Agent(name)
        , journal(journal)
    {
    }

    const std::string& agentName() const { return this->name; }
    // mirror is the typed state the view keeps up to date, and raw is the untyped record it
    // mirrors; mirrorsRecord compares the two.
    const typename Base::Object& mirror() const { return this->state; }
    const Connection::RawObject& raw() const { return this->record; }

    // Called after the note, so a test can issue a nested request from inside the callback and
    // still see this view's own line first.
    std::function<void(const S*, const T*)> onConnectionAdded;

    // The typed mirror describes exactly the record.
    ::testing::AssertionResult mirrorsRecord() const
    {
        typename Base::Object expected;
        for (const auto& entry : this->record.connections) {
            // The record stores addresses as const void*; they are cast back to the probe's own
            // source and target types.
            const S* s = static_cast<const S*>(entry.first);
            expected.sources.insert(s);
            for (const void* t : entry.second) {
                const T* target = static_cast<const T*>(t);
                expected.targets.insert(target);
                expected.targetsBySource[s].insert(target);
                expected.sourcesByTarget[target].insert(s);
            }
        }
        const typename Base::Object& m = this->state;
        if (m.sources == expected.sources && m.targets == expected.targets
            && m.targetsBySource == expected.targetsBySource && m.sourcesByTarget == expected.sourcesByTarget)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << agentName() << "'s mirror differs from its record";
    }

protected:
    void sourceAdded(const S* s) override { note("sourceAdded " + s->name); }
    void targetAdded(const T* t) override { note("targetAdded " + t->name); }
    void connectionAdded(const S* s, const T* t) override
    {
        note("connectionAdded " + s->name + " " + t->name);
        if (onConnectionAdded)
            onConnectionAdded(s, t);
    }
    void connectionRemoved(const S* s, const T* t) override { note("connectionRemoved " + s->name + " " + t->name); }
    void sourceRemoved(const S* s) override { note("sourceRemoved " + s->name); }
    void targetRemoved(const T* t) override { note("targetRemoved " + t->name); }
    // Written as just "changed", with no names, after the separate callbacks of one update.
    void connectionChanged() override { note("changed"); }

private:
    void note(const std::string& what) { journal.push_back(agentName() + " " + what); }

    Journal& journal;
};

typedef Probe<Clip, Frame> FrameProbe;
typedef Probe<Clip, Tag> TagProbe;

// Collects the glog lines written while it exists.
class LogCapture : public google::LogSink
{
public:
    // Lowers the minimum level to INFO so info lines reach the sink, turns on verbose logging for
    // the "Details" module at the given level, and then registers itself as a sink.
    explicit LogCapture(int verbosity)
        : savedMinLogLevel(FLAGS_minloglevel)
    {
        FLAGS_minloglevel = google::GLOG_INFO;
        google::SetVLOGLevel("Details", verbosity);
        google::AddLogSink(this);
    }
    ~LogCapture() override
    {
        // Unregisters first, so no lines arrive while the settings are restored. The Details level
        // is set back to 0 and not to its earlier value.
        google::RemoveLogSink(this);
        google::SetVLOGLevel("Details", 0);
        FLAGS_minloglevel = savedMinLogLevel;
    }

    // Keeps only the message text; severity, file, line and time are dropped.
    void send(google::LogSeverity, const char*, const char*, int, const google::LogMessageTime&, const char* message,
        size_t length) override
    {
        lines.push_back(std::string(message, length));
    }

    // The lines cut off before the record dump.
    Journal heads() const
    {
        Journal result;
        for (const std::string& line : lines)
            result.push_back(line.substr(0, line.find(" {")));
        return result;
    }

    Journal lines;

private:
    int savedMinLogLevel;
};

} // namespace Test

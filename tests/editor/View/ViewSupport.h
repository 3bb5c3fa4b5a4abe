#pragma once

// A stand-in record, test agents built on Message::View and a glog capture.

#include "Message/Commands.h"
#include "Message/View.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Test {

typedef std::vector<std::string> Journal;

// A clip of a storyboard: a change of speed alone is a minor one.
struct Clip
{
    int id = 0;
    int volume = 0;
    int speed = 0;

    static bool isSignificantChange(const Clip* before, const Clip* after)
    {
        return before->id != after->id || before->volume != after->volume;
    }
};

inline bool operator==(const Clip& a, const Clip& b)
{
    return a.id == b.id && a.volume == b.volume && a.speed == b.speed;
}

inline std::ostream& operator<<(std::ostream& stream, const Clip& clip)
{
    return stream << "clip " << clip.id << " volume " << clip.volume << " speed " << clip.speed;
}

} // namespace Test

namespace Message {
template <>
struct Levels<Test::Clip>
{
    static constexpr int presence = 10;
    static constexpr int change = 10;
    static constexpr int minorChange = 20;
};
} // namespace Message

namespace Test {

inline std::string describe(const Clip* clip)
{
    return std::to_string(clip->id) + "/" + std::to_string(clip->volume);
}

// Notes every hook and request handler in the shared journal as
// "<name> <what> <record id>/<volume> ...". The handlers then do what the
// view does by default.
class ClipAgent : public Message::View<Clip>
{
public:
    ClipAgent(const std::string& name, Journal& journal)
        : Message::Details::Agent(name)
        , journal(journal)
    {
    }

    void takeEveryAdd() { subscribeOwnerAdder(); }
    void takeUpEveryAdded() { subscribeObserverAdder(); }

    Observer& observerSide() { return observer; }
    Owner& ownerSide() { return owner; }
    Message::Details::Agent* agent() { return this; }
    const std::string& agentName() const { return name; }

    bool observes(const Clip* clip) const { return knows(clip) && !owns(clip); }

    // The wanted-state record the last change request handed over.
    const Clip* lastWanted = nullptr;
    // Runs at the end of the removed(p) hook.
    std::function<void()> onRemoved;

protected:
    void added(const Clip* p) override { note("added " + describe(p)); }
    void removed(const Clip* p) override
    {
        note("removed " + describe(p));
        if (onRemoved)
            onRemoved();
    }
    void changed(const Clip* p, const Clip* old) override
    {
        note("changed " + describe(p) + " from " + describe(old));
    }
    void changed(const Clip* p, const Clip* old, const Clip* now) override
    {
        note("changed " + describe(p) + " from " + describe(old) + " to " + describe(now));
    }

    void addRequested(Clip* p) override
    {
        note("addRequested " + describe(p));
        View::addRequested(p);
    }
    void changeRequested(Clip* p, Clip* n) override
    {
        note("changeRequested " + describe(p) + " to " + describe(n));
        lastWanted = n;
        View::changeRequested(p, n);
    }
    void removeRequested(Clip* p) override
    {
        note("removeRequested " + describe(p));
        View::removeRequested(p);
    }

private:
    void note(const std::string& what) { journal.push_back(name + " " + what); }

    Journal& journal;
};

// Collects the glog lines written while it exists; verbose lines of the
// message log stay off unless asked for.
class LogCapture : public google::LogSink
{
public:
    LogCapture()
        : savedMinLogLevel(FLAGS_minloglevel)
    {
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

    void send(google::LogSeverity severity, const char*, const char*, int, const google::LogMessageTime&,
        const char* message, size_t length) override
    {
        lines.push_back(std::string(message, length));
        severities.push_back(severity);
    }

    // The lines with the record dumps cut off after the message word.
    Journal heads() const
    {
        Journal result;
        for (const std::string& line : lines)
            result.push_back(line.substr(0, line.find(" {")));
        return result;
    }

    Journal lines;
    std::vector<google::LogSeverity> severities;

private:
    int savedMinLogLevel;
};

// An owner of clips that takes every add request, and a panel that asks it.
class OwnerAndRequester : public ::testing::Test
{
protected:
    OwnerAndRequester()
        : owner("Media::Controller", journal)
        , requester("StoryBoardScene", journal)
    {
        owner.takeEveryAdd();
        clip.id = 1;
        clip.volume = 3;
    }

    void addThroughRequester()
    {
        requester.doAdd(&clip, false);
        journal.clear();
    }

    Journal journal;
    Clip clip;
    ClipAgent owner;
    ClipAgent requester;
};

} // namespace Test

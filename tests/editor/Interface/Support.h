#pragma once

// A journal of callbacks and a capture of the delivery log for the tests of
// the editor's records and views.

#include "Message/Logger.h"

#include <Zolvex/Proc/Interfaces/Stream>

#include <glog/logging.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ModelTest {

typedef std::vector<std::string> Journal;

// Collects the glog lines written while it exists. Verbose lines of the
// delivery log are off until verbosity() says otherwise.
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

    void send(google::LogSeverity, const char*, const char*, int, const google::LogMessageTime&, const char* message,
        size_t length) override
    {
        lines.push_back(std::string(message, length));
    }

    // The lines cut after the message word.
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

// The display form of a record's identity in the log.
template <class T>
std::string tag(const T* record)
{
    if (!record)
        return "NULL";
    return Message::Logger::Formatter::hash(static_cast<long long>(
        reinterpret_cast<std::intptr_t>(static_cast<const Message::Details::Serializer::Base*>(record))));
}

// The log remembers which records it printed for the whole run: a test
// forgets its own on the way in and out.
class Fresh
{
public:
    Fresh() { clear(); }
    ~Fresh() { clear(); }
    static void clear()
    {
        auto& resolver = *Message::Logger::serializer().resolver;
        resolver.bases.clear();
        resolver.objects.clear();
    }
};

// A stream object that only counts references.
class CountedStream : public Zolvex::Proc::IStreamVideo
{
public:
    mutable long references = 0;
    long AddRef() const override { return ++references; }
    long Release() const override { return --references; }
    long GetRefCount() const override { return references; }

    void Initialize(const Zolvex::Core::Property&) override {}
    Zolvex::Core::Property GetSettings() const override { return Zolvex::Core::Property(); }
    long long GetDuration() const override { return 0; }
    long long GetPosition() override { return 0; }
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override { return nullptr; }
    void RequestSeek(long long, boost::intrusive_ptr<Zolvex::Proc::IStream>) override {}
    void DoSeek() override {}
    bool GetSeekResult() override { return true; }
    Zolvex::Core::Property GetStatistic() const override { return Zolvex::Core::Property(); }
    void Terminate() override {}
    bool IsTerminated() const override { return false; }
    void ReleaseInternalData() override {}
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> Read() override { return nullptr; }
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override { return nullptr; }
};

} // namespace ModelTest

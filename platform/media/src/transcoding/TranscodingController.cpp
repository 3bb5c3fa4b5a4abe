/*
 * Runs one conversion at a time from the plan carried by a transcoding graph. Loading copies the
 * plan. Starting builds a converter that reads the source tracks and either copies their packets
 * or decodes, cuts, converts and encodes them into the muxer. The converter's callbacks come back
 * through a relay, which updates the run's state and informs the status and progress listeners.
 * Load, Start, Pause and Stop return commands that run later and keep the controller alive until
 * then. A run must end before another Load, and a Load must replace the used converter before
 * Start can build again. The output file is removed when a run fails, is cancelled or is still
 * going at destruction.
 */
#include "../Internal.h"
#include "PacketCopyInput.h"
#include "SourceReading.h"
#include "TranscodingPlan.h"

#include <Zolvex/Conf/FormatFile>
#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Core/DataIO>
#include <Zolvex/Proc/Converter>
#include <Zolvex/Proc/ConverterController>

#include <glog/logging.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace Zolvex {
namespace Proc {

using Detail::Fail;
using Zolvex::Core::Property;

namespace {

// Removing a listener waits for a call to it under way on another thread,
// so that the listener may go once it is removed; a listener removing
// itself (or another) from inside a call is not waited for by that call.
template <class Listener>
class EventSource : public IEventSource<Listener>
{
public:
    // Null and an already registered listener are ignored, so the list holds no duplicates and
    // each listener is called at most once per Notify.
    void AddListener(Listener* listener) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            m_listeners.push_back(listener);
    }
    void RemoveListener(Listener* listener) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
        // Waits until no thread other than this one is inside a call to this listener. A listener
        // removing itself from within its own call would otherwise wait for its own end and never
        // return.
        const std::thread::id self = std::this_thread::get_id();
        m_callEnded.wait(lock, [&] {
            return std::none_of(m_calls.begin(), m_calls.end(),
                                [&](const Call& c) { return c.listener == listener && c.thread != self; });
        });
    }
    // Calls every listener registered when the call starts and still
    // registered when its turn comes (one may remove another).
    template <class F>
    void Notify(F f)
    {
        // The list is copied so that listeners run without the lock held, which lets them add or
        // remove listeners without blocking on this non-recursive mutex.
        std::vector<Listener*> listeners;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            listeners = m_listeners;
        }
        for (Listener* l : listeners) {
            {
                // The check and the call record happen under one lock. A RemoveListener after this
                // block sees the record and waits for the call; one before it makes this listener
                // be skipped.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (std::find(m_listeners.begin(), m_listeners.end(), l) == m_listeners.end())
                    continue;
                m_calls.push_back({l, std::this_thread::get_id()});
            }
            // If f throws, the loop is left and the remaining listeners are not called, but the
            // call record is still ended first.
            CallEnd end(*this, l);
            f(*l);
        }
    }

private:
    // Records one call under way: which listener and which thread, so that RemoveListener can tell
    // its own thread's calls from those of other threads.
    struct Call
    {
        Listener* listener;
        std::thread::id thread;
    };
    // Ends the record of a call, also when the listener throws.
    struct CallEnd
    {
        CallEnd(EventSource& source, Listener* listener) : source(source), listener(listener) {}
        ~CallEnd()
        {
            std::lock_guard<std::mutex> lock(source.m_mutex);
            const Call call{listener, std::this_thread::get_id()};
            // Erases one matching record. A listener called again from within its own call on the
            // same thread has two identical records, and each CallEnd takes out one.
            source.m_calls.erase(std::find_if(source.m_calls.begin(), source.m_calls.end(), [&](const Call& c) {
                return c.listener == call.listener && c.thread == call.thread;
            }));
            // Wakes every waiting RemoveListener so that each rechecks for its own listener.
            source.m_callEnded.notify_all();
        }
        EventSource& source;
        Listener* listener;
    };

    std::mutex m_mutex;
    std::condition_variable m_callEnded;
    // Registered listeners in the order they were added, without duplicates.
    std::vector<Listener*> m_listeners;
    // One record per call that Notify has started and that has not yet returned.
    std::vector<Call> m_calls;
};

// Only a file of our own making goes: never a device written to.
void RemoveFile(const std::string& path)
{
    boost::system::error_code ec;
    // symlink_status looks at a link itself, so a symbolic link, even to a regular file, is left
    // alone. A missing path is also left alone, and its error is ignored.
    if (!boost::filesystem::is_regular_file(boost::filesystem::symlink_status(boost::filesystem::path(path), ec)))
        return;
    boost::filesystem::remove(boost::filesystem::path(path), ec);
    // A failed removal is only logged, and the caller carries on.
    if (ec)
        LOG(WARNING) << "Can't delete '" << path << "': " << ec.message();
}

class Controller;

// The converter's callbacks reach the controller through this relay, which
// the controller cuts off when it goes, so that a late callback finds no one.
class Relay : public IConverterEvents
{
public:
    explicit Relay(Controller* owner) : m_owner(owner) {}
    void Detach()
    {
        // Takes the relay's lock, so it waits for a callback under way on another thread to return
        // before cutting the owner off.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_owner = nullptr;
    }
    // Whether the calling thread has delivered a callback of the run.
    bool IsRunThread()
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_threads.count(std::this_thread::get_id()) != 0;
    }
    void OnException(IConverter& c, boost::exception_ptr error) override;
    void OnProgress(IConverter& c, int percent, long long position, int elapsed, int remaining) override;
    void OnStart(IConverter& c) override;
    void OnPause(IConverter& c) override;
    void OnResume(IConverter& c) override;
    void OnStop(IConverter& c) override;

private:
    // runThread: the call comes from a thread of the run (pause and resume
    // come from whoever asked for them).
    template <class F>
    void Call(F f, bool runThread = true)
    {
        // The lock is held across the callback so that Detach can't clear the owner mid-call. It
        // is recursive because the controller's destructor, when run from inside a callback, calls
        // Detach and IsRunThread on this same thread.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (runThread)
            m_threads.insert(std::this_thread::get_id());
        if (m_owner)
            f(*m_owner);
    }

    std::recursive_mutex m_mutex;
    Controller* m_owner;
    // Every thread that has delivered a callback other than pause or resume; the controller's
    // destructor reads it.
    std::set<std::thread::id> m_threads;
};

// Keeps the loaded plan, the run's converter and the run flags under m_mutex; listeners are
// notified outside that lock.
class Controller : public IConverterController, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    Controller() : m_relay(new Relay(this)) {}

    // Marks a running conversion as cancelled before asking it to stop, so that a stop callback
    // arriving before Detach reports "stopped" and removes the output.
    ~Controller() override
    {
        boost::intrusive_ptr<IConverter> converter;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            converter = m_converter;
            if (m_running)
                m_cancelled = true;
        }
        if (converter)
            converter->RequestStop();
        m_relay->Detach();
        if (!converter) {
            delete m_relay;
        } else if (!m_relay->IsRunThread()) {
            converter->Stop();
            delete m_relay;
        }
        // Else a thread of the run is destroying us from a callback: the
        // relay stays for the rest of that thread's calls.
        if (m_running && m_plan)
            RemoveFile(m_plan->output);
    }

    // The cast is checked now, so a graph of another kind fails at once. The load itself happens
    // when the returned command runs, with self keeping the controller alive until then.
    Command Load(boost::intrusive_ptr<ClientAPI::ITranscodingGraph> graph, const std::string&) override
    {
        boost::intrusive_ptr<Transcoding::TranscodingGraph> g(dynamic_cast<Transcoding::TranscodingGraph*>(graph.get()));
        if (!g)
            Fail("Transcoding graph of an unknown kind", ProcessingError::ERROR_INVALID_PRESET);
        boost::intrusive_ptr<Controller> self(this);
        return [self, g] { self->DoLoad(g); };
    }

    // The command runs DoStart later; on a running controller it resumes instead.
    Command Start() override
    {
        boost::intrusive_ptr<Controller> self(this);
        return [self] { self->DoStart(); };
    }

    Command Pause() override
    {
        boost::intrusive_ptr<Controller> self(this);
        return [self] {
            // The running converter is looked up when the command runs, not now. A Pause made
            // before a Start therefore still reaches a run started in between.
            boost::intrusive_ptr<IConverter> c = self->RunningConverter();
            if (c)
                c->Pause();
        };
    }

    Command Stop() override
    {
        // Unlike Pause, the converter is picked now, and an empty command comes back when no run
        // is going. The command does nothing if, by the time it runs, the run has ended or another
        // converter has taken its place.
        boost::intrusive_ptr<IConverter> converter = RunningConverter();
        if (!converter)
            return Command();
        boost::intrusive_ptr<Controller> self(this);
        return [self, converter] {
            {
                std::lock_guard<std::mutex> lock(self->m_mutex);
                if (!self->m_running || self->m_converter != converter)
                    return;
                // The flag makes HandleStop report "stopped" and remove the output instead of
                // reporting "finished".
                self->m_cancelled = true;
            }
            converter->RequestStop();
        };
    }

    bool IsRunning() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_running;
    }

    IEventSource<IConverterControllerStatusEvents>& GetStatusEventSource() override { return m_status; }
    IEventSource<IConverterControllerProgressEvents>& GetProgressEventSource() override { return m_progress; }

    // From the relay, on the converter's threads.
    void HandleException(boost::exception_ptr error)
    {
        std::string output;
        // Finish lets only the first of an exception and a stop report the end; any later one
        // returns quietly.
        if (!Finish(output))
            return;
        // Nothing of a failed run is kept.
        RemoveFile(output);
        const ProcessingError e = ProcessingError::MakeProcessingErrorFromException(error);
        m_status.Notify([&](IConverterControllerStatusEvents& l) { l.OnError(*this, e, e.GetDescription()); });
    }

    void HandleStop()
    {
        std::string output;
        bool cancelled;
        long long duration;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            cancelled = m_cancelled;
            duration = m_plan ? m_plan->duration : 0;
        }
        if (!Finish(output))
            return;
        if (cancelled) {
            RemoveFile(output);
            m_status.Notify([&](IConverterControllerStatusEvents& l) { l.OnStop(*this, "stopped"); });
            return;
        }
        // Whole seconds since DoStart set m_startTime. The final report gives 100 percent, the
        // planned duration as position and 0 remaining.
        const int elapsed = static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_startTime).count());
        m_progress.Notify(
            [&](IConverterControllerProgressEvents& l) { l.OnProgressTotal(*this, 100, duration, elapsed, 0, ""); });
        m_status.Notify([&](IConverterControllerStatusEvents& l) { l.OnStop(*this, "finished"); });
    }

    void HandleProgress(int percent, long long position, int elapsed, int remaining)
    {
        // Reports that arrive after Finish, or after a failed Start, are dropped.
        if (!IsRunning())
            return;
        // 100 is kept for the end.
        percent = std::max(0, std::min(99, percent));
        // With the clamp above, a converter report of 100 goes out as 99 and one of -3 as 0.
        // Position, elapsed and remaining pass through unchanged.
        m_progress.Notify([&](IConverterControllerProgressEvents& l) {
            l.OnProgressTotal(*this, percent, position, elapsed, remaining, "");
        });
    }

    void HandleStart()
    {
        // Start, pause and resume are reported only while the run is marked as running.
        if (IsRunning())
            m_status.Notify([&](IConverterControllerStatusEvents& l) { l.OnStart(*this); });
    }
    void HandlePause()
    {
        if (IsRunning())
            m_status.Notify([&](IConverterControllerStatusEvents& l) { l.OnPause(*this); });
    }
    void HandleResume()
    {
        if (IsRunning())
            m_status.Notify([&](IConverterControllerStatusEvents& l) { l.OnResume(*this); });
    }

private:
    boost::intrusive_ptr<IConverter> RunningConverter() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Empty when no run is going, even when a converter from an ended run is still held.
        return m_running ? m_converter : boost::intrusive_ptr<IConverter>();
    }

    // Ends the run once; false when it had ended already.
    bool Finish(std::string& output)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running)
            return false;
        m_running = false;
        // The output path is handed back so that the caller can remove the file after the lock is
        // released.
        output = m_plan ? m_plan->output : std::string();
        return true;
    }

    void DoLoad(boost::intrusive_ptr<Transcoding::TranscodingGraph> graph)
    {
        boost::intrusive_ptr<IConverter> previous;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_running)
                Fail("A conversion is running; it must end before another is loaded");
            // Taking the old converter out leaves m_converter empty, which is what allows DoStart
            // to build a new run.
            previous.swap(m_converter);
            // The plan is copied, so later changes to the graph do not reach this load.
            m_plan.reset(new Transcoding::Plan(graph->GetPlan()));
            m_cancelled = false;
        }
        // The previous run has ended; its threads are collected here.
        if (previous)
            previous->Stop();
        // Listeners hear of the load only after the old converter's Stop has returned.
        m_status.Notify([&](IConverterControllerStatusEvents& l) { l.OnCompositionCreated(*this); });
    }

    void DoStart()
    {
        std::unique_ptr<Transcoding::Plan> plan;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // While a run is going, Start means resume.
            if (m_running) {
                boost::intrusive_ptr<IConverter> c = m_converter;
                if (c)
                    c->Resume();
                return;
            }
            if (!m_plan)
                Fail("Nothing loaded to convert");
            // A converter left from an ended run means this plan has been used; only DoLoad clears
            // it.
            if (m_converter)
                Fail("The loaded conversion has run; load it again");
            // Copied so that Build can run without the lock held.
            plan.reset(new Transcoding::Plan(*m_plan));
        }
        // If Build throws, nothing has been stored yet: the controller stays not running with
        // m_converter empty, so Start can be tried again.
        boost::intrusive_ptr<IConverter> converter = Build(*plan);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_converter = converter;
            // The run counts as running before Start is called, so callbacks fired during Start
            // pass the IsRunning checks.
            m_running = true;
            m_cancelled = false;
            m_startTime = std::chrono::steady_clock::now();
        }
        try {
            converter->Start();
        } catch (...) {
            {
                // A failed Start leaves m_converter set, so a new Load is needed before the next
                // Start. The partial output is removed and the error is rethrown.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_running = false;
            }
            RemoveFile(plan->output);
            throw;
        }
    }

    boost::intrusive_ptr<IConverter> Build(const Transcoding::Plan& plan)
    {
        Zolvex::Core::CoreManager& core = Zolvex::Core::CoreManager::Instance();
        boost::intrusive_ptr<ISource> source = ClientAPI::OpenSource(Zolvex::ioPath(plan.source));
        std::vector<boost::intrusive_ptr<IStreamRaw>> tracks;
        for (const Transcoding::PlannedStream& s : plan.streams)
            tracks.push_back(source->GetStream(s.sourceIndex));
        // tracks[i] matches plan.streams[i], since the tracks are taken from one source in plan
        // order. All of them are positioned together at plan.start before any of them is read.
        Transcoding::PositionTracks(tracks, plan.start);

        boost::intrusive_ptr<Zolvex::Conf::IFormatFile> format = Zolvex::Conf::IFormatFile::Create();
        (*format)[Zolvex::Conf::IFormatFile::TAG_CONTAINER] = plan.muxer;
        boost::intrusive_ptr<IConverter> converter = ConverterSimple::Create();
        // Callbacks go to the relay, never straight to the controller, so Detach can cut them off.
        converter->SetEvents(m_relay);
        bool created = false;
        try {
            Zolvex::Core::IDataOutputPtr output = Zolvex::Core::DataOutputFF::Create(Zolvex::ioPath(plan.output));
            // Set only once the output has been created, so a failure before that leaves any file
            // already at the path untouched.
            created = true;
            boost::intrusive_ptr<IMuxer> muxer = core.GetMuxerFactory()->CreateMuxer(format, output);
            converter->SetMuxer(muxer);
            // Whether the muxer needs a global header goes into every encoder's settings.
            const bool globalHeader = muxer->IsGlobalHeaderNeeded();
            Transcoding::CutRange range;
            range.start = plan.start;
            range.end = plan.end;
            range.duration = plan.duration;
            for (std::size_t i = 0; i < plan.streams.size(); ++i) {
                const Transcoding::PlannedStream& s = plan.streams[i];
                // Copied streams skip decoding and get the raw cut bounds. The others are decoded,
                // cut and encoded by media type, and any type other than 1 is treated as audio.
                if (s.copy)
                    converter->AddInput(Transcoding::CreatePacketCopyInput(tracks[i], plan.start, plan.end, plan.duration));
                else if (s.mediaType == 1)
                    converter->AddInput(VideoInput(tracks[i], s, range, globalHeader));
                else
                    converter->AddInput(AudioInput(tracks[i], s, range, globalHeader));
            }
        } catch (...) {
            if (created)
                RemoveFile(plan.output);
            throw;
        }
        return converter;
    }

    boost::intrusive_ptr<IEncoder> AudioInput(boost::intrusive_ptr<IStreamRaw> track, const Transcoding::PlannedStream& s,
                                             const Transcoding::CutRange& range, bool globalHeader)
    {
        Zolvex::Core::CoreManager& core = Zolvex::Core::CoreManager::Instance();
        // Decoding and conversion come first; the cut is applied to the converted 16-bit sound
        // just before the encoder.
        boost::intrusive_ptr<IFilterAudioConvert> convert =
            core.GetFilterFactory()->CreateFilterAudioConvert(core.GetCodecFactory()->CreateAudioDecoder(track));
        // 16-bit sound at the preset's rate and up to two channels.
        Zolvex::Conf::SampleInfo info;
        // A target of 0 or fewer channels becomes 2, 6 becomes 2, and 1 stays 1.
        const int channels = std::max(1, std::min(2, s.target.channels > 0 ? s.target.channels : 2));
        info.Init(Zolvex::Conf::SAMPLE_FMT_S16, s.target.sampleRate, static_cast<Zolvex::Conf::ChannelLayout>(channels));
        // A sample rate of 0 or less from the target fails here, before any encoder is made.
        if (info.sampleRate <= 0)
            Fail("The sound track has no sample rate", ProcessingError::ERROR_INPUT_CORRUPTED);
        convert->SetOutput(info);
        const Property codec =
            Transcoding::MakeEncoderSettings(s.presetStream[Zolvex::Conf::IPreset::KEY_FILTER_AUDIO_CODEC], 2, globalHeader,
                                             &s.target);
        return core.GetCodecFactory()->CreateAudioEncoder(Transcoding::CreateCutAudio(convert, range), codec);
    }

    boost::intrusive_ptr<IEncoder> VideoInput(boost::intrusive_ptr<IStreamRaw> track, const Transcoding::PlannedStream& s,
                                             const Transcoding::CutRange& range, bool globalHeader)
    {
        Zolvex::Core::CoreManager& core = Zolvex::Core::CoreManager::Instance();
        const ClientAPI::ResolvedStream& t = s.target;
        // A target rate of 0 or less is passed as 0, which leaves the frames at their own times
        // instead of a fixed rate.
        boost::intrusive_ptr<IStreamVideo> video = Transcoding::CreateCutVideo(
            core.GetCodecFactory()->CreateVideoDecoder(track), range, t.fpsNum > 0 ? t.fpsNum : 0, t.fpsDen);
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> in = video->GetFormatCodec();
        // A resizer is added only for a target size that is set and differs from the cut stream's
        // format, or when that format is unknown. A 0 in either target dimension keeps the source
        // size.
        if (t.width > 0 && t.height > 0 && (!in || in->GetWidth() != t.width || in->GetHeight() != t.height)) {
            boost::intrusive_ptr<IFilterResize> resize = core.GetFilterFactory()->CreateFilterResize(video);
            SettingsResizer settings;
            settings.kind = 4;
            const Property::const_iterator node = s.presetStream.FindChild(Zolvex::Conf::FilterTags::CLASS_ID_RESIZE);
            // Method 1 is the fallback when the preset has no resize node or the node has no
            // method.
            long long method = 1;
            if (node != s.presetStream.end() && node->HasChild(Zolvex::Conf::FilterTags::TAG_RESIZE_METHOD))
                method = (*node)[Zolvex::Conf::FilterTags::TAG_RESIZE_METHOD].GetInt64();
            // Fit and fixed height already keep the aspect in the size.
            settings.method = method == 3 || method == 4 ? static_cast<int>(method) : 1;
            settings.width = t.width;
            settings.height = t.height;
            resize->SetSettings(settings);
            // The resizer replaces the stream that feeds the encoder.
            video = resize;
        }
        const Property codec =
            Transcoding::MakeEncoderSettings(s.presetStream[Zolvex::Conf::IPreset::KEY_FILTER_VIDEO_CODEC], 1, globalHeader,
                                             &s.target);
        return core.GetCodecFactory()->CreateVideoEncoder(video, codec);
    }

    // Guards the plan, converter, flags and start time; it is never held while listeners are
    // called.
    mutable std::mutex m_mutex;
    // Owned here, and deleted in the destructor unless that destructor runs on a thread of the
    // run.
    Relay* m_relay;
    EventSource<IConverterControllerStatusEvents> m_status;
    EventSource<IConverterControllerProgressEvents> m_progress;
    // The loaded plan; it is kept after the run, so the output path stays known for removal.
    std::unique_ptr<Transcoding::Plan> m_plan;
    // Converter of the last started run; DoStart sets it and only DoLoad empties it.
    boost::intrusive_ptr<IConverter> m_converter;
    bool m_running = false;
    bool m_cancelled = false;
    std::chrono::steady_clock::time_point m_startTime;
};

// Each forwarder goes through Call, so it reaches the controller only while the relay is attached.
void Relay::OnException(IConverter&, boost::exception_ptr error)
{
    Call([&](Controller& c) { c.HandleException(error); });
}

void Relay::OnProgress(IConverter&, int percent, long long position, int elapsed, int remaining)
{
    Call([&](Controller& c) { c.HandleProgress(percent, position, elapsed, remaining); });
}

void Relay::OnStart(IConverter&)
{
    Call([](Controller& c) { c.HandleStart(); });
}

void Relay::OnPause(IConverter&)
{
    // Pause and resume pass false because they run on the asker's thread, which must not count as
    // a run thread in the destructor.
    Call([](Controller& c) { c.HandlePause(); }, false);
}

void Relay::OnResume(IConverter&)
{
    Call([](Controller& c) { c.HandleResume(); }, false);
}

void Relay::OnStop(IConverter&)
{
    Call([](Controller& c) { c.HandleStop(); });
}

} // namespace

// Type 0 is the only accepted value; any other fails.
boost::intrusive_ptr<IConverterController> CreateTranscodingController(int type)
{
    if (type != 0)
        Fail("Unknown transcoder type " + std::to_string(type), ProcessingError::ERROR_INVALID_PRESET);
    return new Controller();
}

} // namespace Proc
} // namespace Zolvex

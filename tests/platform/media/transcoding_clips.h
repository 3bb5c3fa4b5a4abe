// Recordings for the transcoding tests, made the way the recorder makes
// them (H.264 and AAC in Matroska), and the packets of a file read back.
#pragma once

#include "recording_graph.h"
#include "synthetic_streams.h"

#include <Zolvex/Proc/Converter>

#include <boost/filesystem.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace TranscodingClips {

// Waiter turns a converter's end events into a blocking result. OnException marks the run done and
// failed, OnStop marks it done and not failed, and every other event is ignored. If both arrive,
// the later call decides m_failed. Wait returns true only when the run ended without a failure
// inside its limit.
class Waiter : public Zolvex::Proc::IConverterEvents
{
public:
    void OnException(Zolvex::Proc::IConverter&, boost::exception_ptr) override { Done(true); }
    void OnProgress(Zolvex::Proc::IConverter&, int, long long, int, int) override {}
    void OnStart(Zolvex::Proc::IConverter&) override {}
    void OnPause(Zolvex::Proc::IConverter&) override {}
    void OnResume(Zolvex::Proc::IConverter&) override {}
    void OnStop(Zolvex::Proc::IConverter&) override { Done(false); }

    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is checked under the lock before the first sleep, so a Done that ran
        // before Wait began is still seen; it also absorbs spurious wakeups. After 60 seconds
        // without an end, m_done is still false and Wait returns false.
        m_cv.wait_for(lock, std::chrono::seconds(60), [&] { return m_done; });
        return m_done && !m_failed;
    }

private:
    void Done(bool failed)
    {
        // Flags are set under the same mutex Wait sleeps on, so the notify cannot fall between
        // Wait's check and its sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        m_failed = failed;
        m_cv.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false, m_failed = false;
};

// A recording of `seconds` with a key frame every 25 frames at 30 fps
// (320x240) and 48 kHz stereo sound; either may be left out.
inline void MakeRecording(const std::string& path, double seconds, bool video = true, bool audio = true,
                          int width = 320, int height = 240)
{
    RecordingGraph::Setup setup;
    setup.path = path;
    setup.width = width;
    setup.height = height;
    setup.fps = 30;
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> v;
    if (video)
        v = new Synthetic::Video(width, height, 30, static_cast<int>(seconds * 30), 0);
    std::vector<boost::intrusive_ptr<Zolvex::Proc::IStreamAudio>> a;
    // Length is passed in microseconds: 6.0 s becomes 6,000,000.
    if (audio)
        a.push_back(new Synthetic::Audio(48000, 2, static_cast<long long>(seconds * 1000000), 1024));
    Waiter waiter;
    RecordingGraph::Graph g = RecordingGraph::Build(setup, v, a, &waiter);
    g.converter->Start();
    const bool ok = waiter.Wait();
    // Stop runs whether or not the run succeeded or timed out, so the converter is halted before
    // the exception leaves and the graph goes out of scope.
    g.converter->Stop();
    if (!ok)
        throw std::runtime_error("Can't make the test recording " + path);
}

// One demuxed packet, kept by value so it outlives the AVPacket it came from. ptsUs is in
// microseconds, or AV_NOPTS_VALUE when the packet had no timestamp.
struct Packet
{
    AVMediaType type;
    long long ptsUs;
    bool key;
    std::vector<uint8_t> data;
};

// Every packet of the file, in file order; empty when it can't be read.
inline std::vector<Packet> ReadPackets(const std::string& path)
{
    std::vector<Packet> packets;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return packets;
    // When the stream info can't be found, no packets are read, but the input is still closed
    // below.
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        AVPacket* p = av_packet_alloc();
        while (av_read_frame(ctx, p) >= 0) {
            const AVStream* st = ctx->streams[p->stream_index];
            Packet k;
            k.type = st->codecpar->codec_type;
            // Converts from the stream's time base. With a 1/1000 base, pts 1500 becomes 1,500,000
            // us. AV_NOPTS_VALUE is kept unchanged; it is below any real time, so range filters
            // such as ptsUs >= start drop it.
            k.ptsUs = p->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(p->pts, st->time_base, AVRational{1, 1000000});
            k.key = p->flags & AV_PKT_FLAG_KEY;
            // Copies the payload, because p's buffer is released by the unref below.
            k.data.assign(p->data, p->data + p->size);
            packets.push_back(std::move(k));
            // Unreferencing after each read lets the same AVPacket be refilled by the next
            // av_read_frame without keeping the old payload.
            av_packet_unref(p);
        }
        av_packet_free(&p);
    }
    avformat_close_input(&ctx);
    return packets;
}

// Copies, including payload bytes, the packets of one media type, keeping their file order.
inline std::vector<Packet> OfType(const std::vector<Packet>& all, AVMediaType type)
{
    std::vector<Packet> r;
    for (const Packet& p : all)
        if (p.type == type)
            r.push_back(p);
    return r;
}

} // namespace TranscodingClips

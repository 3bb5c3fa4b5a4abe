// The converter's queues while it waits to interleave a slow input: the
// fast input's packets are bounded in bytes, nothing is dropped, and the
// file gets every packet in time order.
#include <Zolvex/Proc/Converter>
#include <Zolvex/Proc/Encoder>
#include <Zolvex/Proc/Muxer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace Zolvex;

namespace {

const AVRational kMicroseconds{1, 1000000};

// Packets of one size at a fixed spacing, made up rather than encoded: their
// payload is never touched, so even large ones cost no real memory. The
// first `eager` come at once, the rest once the gate opens.
class MadeUpEncoder : public Proc::IEncoder, private RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    MadeUpEncoder(AVMediaType type, int count, int bytes, long long spacing, int eager)
        : m_type(type), m_count(count), m_bytes(bytes), m_spacing(spacing), m_eager(eager),
          m_context(avcodec_alloc_context3(nullptr))
    {
        m_context->codec_type = type;
        m_context->time_base = kMicroseconds;
    }
    ~MadeUpEncoder() override { avcodec_free_context(&m_context); }

    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    int Made() const { return m_made.load(); }

    std::string GetImplName() const override { return m_type == AVMEDIA_TYPE_VIDEO ? "pictures" : "sound"; }
    AVMediaType GetMediaType() const override { return m_type; }
    boost::intrusive_ptr<Proc::IStream> GetInput() const override { return nullptr; }
    const Core::Property& GetCodecProperty() const override { return m_codec; }
    bool ReadAndEncode(Proc::Packets& out) override
    {
        if (m_made >= m_count)
            return false;
        if (m_made >= m_eager) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [this] { return m_open; });
        }
        Proc::PacketPtr p(av_packet_alloc());
        if (!p || av_new_packet(p.get(), m_bytes) < 0)
            throw std::bad_alloc();
        p->pts = p->dts = m_made * m_spacing;
        p->duration = m_spacing;
        out.push_back(std::move(p));
        ++m_made;
        return true;
    }
    void Flush(Proc::Packets&) override {}
    void OpenWithoutInput() override {}
    const AVCodecContext* GetContext() const override { return m_context; }
    bool HasInput() const override { return true; }
    AVRational GetTimeBase() const override { return kMicroseconds; }

private:
    AVMediaType m_type;
    int m_count, m_bytes;
    long long m_spacing;
    int m_eager;
    AVCodecContext* m_context;
    Core::Property m_codec{"codec"};
    std::atomic<int> m_made{0};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// What reaches the file, in order: stream and time in microseconds.
class RecordingMuxer : public Proc::IMuxer, private RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    bool IsGlobalHeaderNeeded() const override { return false; }
    int AddStream(const AVCodecContext*) override { return m_streams++; }
    void WriteHeader() override { m_header = true; }
    void WritePacket(int stream, AVPacket* packet, AVRational timeBase) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        written.emplace_back(stream, av_rescale_q(packet->dts, timeBase, kMicroseconds));
        av_packet_unref(packet);
    }
    std::size_t Written()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return written.size();
    }
    void Finish() override { finished = true; }
    bool IsHeaderWritten() const override { return m_header; }

    std::vector<std::pair<int, long long>> written;
    std::atomic<bool> finished{false};

private:
    std::mutex m_mutex;
    int m_streams = 0;
    bool m_header = false;
};

bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct QueueCase
{
    const char* name;
    int pictures;     // packets of the fast input, 40 ms apart
    int pictureBytes; // each
};

void PrintTo(const QueueCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConverterQueueBytes : public ::testing::TestWithParam<QueueCase>
{
};

} // namespace

// The sound starts, then lags: the writer waits for it to interleave while
// large picture packets pile up. Their queue stops at its byte bound (one
// packet at least), and once the sound comes everything is written in order.
TEST_P(ConverterQueueBytes, SlowSoundHoldsBackBoundedPicturesAndTheFileStaysWhole)
{
    const QueueCase& c = GetParam();
    const int sounds = c.pictures * 2;
    boost::intrusive_ptr<MadeUpEncoder> pictures(
        new MadeUpEncoder(AVMEDIA_TYPE_VIDEO, c.pictures, c.pictureBytes, 40000, 1));
    boost::intrusive_ptr<MadeUpEncoder> sound(new MadeUpEncoder(AVMEDIA_TYPE_AUDIO, sounds, 600, 20000, 1));
    boost::intrusive_ptr<RecordingMuxer> muxer(new RecordingMuxer);
    boost::intrusive_ptr<Proc::IConverter> converter = Proc::ConverterSimple::Create();
    converter->SetMuxer(muxer);
    converter->AddInput(pictures);
    converter->AddInput(sound);
    converter->Start();
    // Before the file's header a conversion's queues wait for nothing.
    ASSERT_TRUE(WaitFor([&] { return muxer->Written() > 0; }));
    pictures->Open();

    // The pictures have filled their queue (or all came) while the sound lags.
    const std::size_t full =
        std::max<std::size_t>(c.pictureBytes, Proc::IConverter::kMaxQueuedBytes - c.pictureBytes + 1);
    ASSERT_TRUE(WaitFor([&] { return converter->GetPeakQueuedBytes() >= full || pictures->Made() == c.pictures; }));
    sound->Open();
    converter->Stop();

    EXPECT_LE(converter->GetPeakQueuedBytes(),
              std::max<std::size_t>(c.pictureBytes, Proc::IConverter::kMaxQueuedBytes));
    EXPECT_TRUE(muxer->finished);
    ASSERT_EQ(muxer->written.size(), static_cast<std::size_t>(c.pictures + sounds));
    std::vector<long long> next = {0, 0};
    long long last = 0;
    for (const auto& w : muxer->written) {
        ASSERT_GE(w.second, last) << "stream " << w.first;
        last = w.second;
        EXPECT_EQ(w.second, next[w.first]) << "stream " << w.first;
        next[w.first] += w.first == 0 ? 40000 : 20000;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConverterQueueBytes,
                         ::testing::Values(QueueCase{"UncompressedHd", 200, 2 << 20},
                                           QueueCase{"OnePacketOverTheBound", 3, (256 << 20) + 4096}),
                         [](const ::testing::TestParamInfo<QueueCase>& i) { return std::string(i.param.name); });

/*
 * Tests FrameStretch, which turns a video source into one still frame that lasts a given duration.
 * FakeSource serves 4x2 RGB frames 40000 apart, marks each frame in its first byte, and counts the
 * seeks, reads, releases and termination the stretch asks for. The tests cover how creation fails,
 * a single frame followed by the end, seeks clamped into the duration that always rewind the
 * source to 0, restart after a release, settings calls that throw, calls that pass through to the
 * source, and reference counts.
 */
#include "libraries/logic/FrameStretch/FrameStretch.h"

#include <Zolvex/Core/Interfaces/Property>
#include <Zolvex/Exception>
#include <Zolvex/Proc/DataFF>
#include <Zolvex/Proc/Exceptions>

#include <boost/exception/get_error_info.hpp>
#include <boost/throw_exception.hpp>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Zolvex::Proc::FrameStretch;
using Zolvex::Proc::IData;
using Zolvex::Proc::IDataVideo;
using Zolvex::Proc::IStream;
using Zolvex::Proc::IStreamVideo;

namespace {

// A decoded picture: a few frames whose first byte tells them apart; a seek
// takes it to the frame at or before the requested time.
class FakeSource : public IStreamVideo, private Zolvex::RefCountImpl
{
public:
    // Gives the fake the reference count that the tests read through GetRefCount.
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit FakeSource(int frames = 3)
    {
        // With the default 3 frames, the stamps are 0, 40000 and 80000, so 120000 is the end.
        for (int i = 0; i < frames; ++i)
            stamps.push_back(i * 40000);
        codec = Zolvex::Conf::IFormatCodecVideo::Create();
        // The 4 and 2 match the frame size that Read allocates.
        codec->InitByPixelAspect(4, 2, 1, 1);
    }

    void Initialize(const Zolvex::Core::Property&) override {}
    Zolvex::Core::Property GetSettings() const override { return Zolvex::Core::Property(); }
    long long GetDuration() const override { return 120000; }
    // Reports the next frame's stamp, or 120000 once every frame has been read.
    long long GetPosition() override { return next < stamps.size() ? stamps[next] : 120000; }
    boost::intrusive_ptr<IData> ReadStream() override { return Read(); }
    // Only records the request; the source does not move until DoSeek.
    void RequestSeek(long long position, boost::intrusive_ptr<IStream> initiator) override
    {
        seekRequests.push_back(position);
        seekInitiator = initiator;
        pendingSeek = position;
    }
    void DoSeek() override
    {
        ++doSeeks;
        next = 0;
        // Stops at the last frame stamped at or before the target. For example, 50000 gives frame
        // 1, and anything past 80000 gives frame 2.
        while (next + 1 < stamps.size() && stamps[next + 1] <= pendingSeek)
            ++next;
    }
    bool GetSeekResult() override { return true; }
    Zolvex::Core::Property GetStatistic() const override { return Zolvex::Core::Property("fake", 7LL); }
    void Terminate() override { terminated = true; }
    bool IsTerminated() const override { return terminated; }
    // Counts releases only; the read position is left as it is.
    void ReleaseInternalData() override { ++releases; }

    boost::intrusive_ptr<IDataVideo> Read() override
    {
        ++reads;
        // Returns null past the last frame.
        if (next >= stamps.size())
            return boost::intrusive_ptr<IDataVideo>();
        boost::intrusive_ptr<IDataVideo> f = Zolvex::Proc::DataVideoFF::Allocate(AV_PIX_FMT_RGB24, 4, 2, 1, 1);
        // The mark is next plus 1, so frame 0 reads as 1 and FrameIndex subtracts 1.
        f->GetData()[0] = static_cast<uint8_t>(next + 1);
        f->SetTimestamp(stamps[next]);
        f->SetDuration(40000);
        ++next;
        return f;
    }
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override { return codec; }

    std::vector<long long> stamps;
    std::size_t next = 0;
    long long pendingSeek = 0;
    std::vector<long long> seekRequests;
    boost::intrusive_ptr<IStream> seekInitiator;
    int doSeeks = 0;
    int reads = 0;
    int releases = 0;
    bool terminated = false;
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> codec;
};

// The stretch's default duration, in the units of the source stamps.
const long long kFive = 5000000;

struct Stretch
{
    // The stream holds a reference to the source, so the source's count is 2 while both exist.
    explicit Stretch(long long duration = kFive, int frames = 3)
        : source(new FakeSource(frames)), stream(FrameStretch::Create(source, duration))
    {
    }
    boost::intrusive_ptr<FakeSource> source;
    boost::intrusive_ptr<FrameStretch> stream;
};

// Which of the source's frames a sample is.
int FrameIndex(const boost::intrusive_ptr<IDataVideo>& f)
{
    return f->GetData()[0] - 1;
}

} // namespace

TEST(FrameStretch, CreateAcceptsAnyPositiveDuration)
{
    Stretch s(1);
    EXPECT_EQ(1, s.stream->GetDuration());
    EXPECT_EQ(0, s.stream->GetPosition());
    // A count of 1 means only s.stream holds the stretch.
    EXPECT_EQ(1, s.stream->GetRefCount());
}

TEST(FrameStretch, CreateRejectsNullSourceAndEmptyDuration)
{
    struct Case
    {
        bool withSource;
        long long duration;
    };
    // A zero or negative duration, a null source, or both must each throw invalid_argument.
    for (const Case& c : {Case{true, 0}, Case{true, -5}, Case{false, kFive}, Case{false, 0}}) {
        SCOPED_TRACE(std::to_string(c.withSource) + " " + std::to_string(c.duration));
        boost::intrusive_ptr<IStreamVideo> source;
        if (c.withSource)
            source = new FakeSource;
        try {
            FrameStretch::Create(source, c.duration);
            ADD_FAILURE() << "no throw";
        } catch (const std::invalid_argument& e) {
            const std::string what = e.what();
            // rfind from position 0 can only match at the start, so 0 means the message begins
            // with the prefix.
            EXPECT_EQ(0u, what.rfind("FrameStretch\n", 0)) << what;
            // The prefix must be followed by more text.
            EXPECT_GT(what.size(), std::string("FrameStretch\n").size());
            const boost::exception* be = dynamic_cast<const boost::exception*>(&e);
            ASSERT_NE(nullptr, be);
            const char* const* function = boost::get_error_info<boost::throw_function>(*be);
            ASSERT_NE(nullptr, function);
            EXPECT_STREQ("Zolvex::Proc::FrameStretch::FrameStretch(const boost::intrusive_ptr<IStreamVideo> &, avTime)",
                         *function);
            const char* const* file = boost::get_error_info<boost::throw_file>(*be);
            ASSERT_NE(nullptr, file);
            EXPECT_STREQ("src/libraries/logic/FrameStretch", *file);
        }
        // A failed construction holds no reference to the source.
        if (source)
            EXPECT_EQ(1, source->GetRefCount());
    }
}

// A fresh stretch serves source frame 0 at time 0 lasting the whole duration, then only nulls.
TEST(FrameStretch, FreshStretchYieldsOneStillFrameThenEnds)
{
    Stretch s;
    boost::intrusive_ptr<IDataVideo> f = s.stream->Read();
    ASSERT_TRUE(f);
    EXPECT_EQ(0, FrameIndex(f));
    EXPECT_EQ(0, f->GetTimestamp());
    EXPECT_EQ(kFive, f->GetDuration());
    EXPECT_EQ(kFive, s.stream->GetPosition());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(s.stream->Read());
    // The nulls come without further source reads.
    EXPECT_EQ(1, s.source->reads);
}

TEST(FrameStretch, SeekClampsPositionAndRewindsSource)
{
    struct Case
    {
        long long target;
        long long position;
    };
    // -1 is clamped to 0 and 9000000 to kFive; in-range targets are kept.
    for (const Case& c : {Case{2000000, 2000000}, Case{0, 0}, Case{-1, 0}, Case{kFive - 1, kFive - 1},
                          Case{kFive, kFive}, Case{9000000, kFive}}) {
        SCOPED_TRACE(c.target);
        Stretch s;
        // The still frame is read first, so the seek follows a served frame.
        ASSERT_TRUE(s.stream->Read());
        // A separate fake is passed, only to check that the stretch forwards the same initiator.
        boost::intrusive_ptr<IStream> initiator(new FakeSource(1));

        s.stream->RequestSeek(c.target, initiator);
        s.stream->DoSeek();

        EXPECT_EQ(c.position, s.stream->GetPosition());
        EXPECT_TRUE(s.stream->GetSeekResult());
        // Whatever the target, the source is asked to seek to 0, and DoSeek runs on it once.
        EXPECT_EQ(std::vector<long long>{0}, s.source->seekRequests);
        EXPECT_EQ(initiator, s.source->seekInitiator);
        EXPECT_EQ(1, s.source->doSeeks);

        boost::intrusive_ptr<IDataVideo> f = s.stream->Read();
        if (c.position == kFive) {
            EXPECT_FALSE(f);
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_EQ(0, FrameIndex(f));
        // The frame starts at the seek position and lasts the remainder. For example, target
        // 2000000 gives a duration of 3000000.
        EXPECT_EQ(c.position, f->GetTimestamp());
        EXPECT_EQ(kFive - c.position, f->GetDuration());
        EXPECT_FALSE(s.stream->Read());
    }
}

// After a release, the position is back at 0 and the source is released once but neither asked to
// seek nor seeked; the still frame is served again from 0.
TEST(FrameStretch, ReleaseInternalDataRestartsWithoutSeekingSource)
{
    Stretch s;
    ASSERT_TRUE(s.stream->Read());
    ASSERT_FALSE(s.stream->Read());

    s.stream->ReleaseInternalData();

    EXPECT_EQ(0, s.stream->GetPosition());
    EXPECT_EQ(1, s.source->releases);
    EXPECT_TRUE(s.source->seekRequests.empty());
    EXPECT_EQ(0, s.source->doSeeks);
    boost::intrusive_ptr<IDataVideo> f = s.stream->Read();
    ASSERT_TRUE(f);
    EXPECT_EQ(0, f->GetTimestamp());
    EXPECT_EQ(kFive, f->GetDuration());
}

TEST(FrameStretch, SourceWithoutFrameGivesNullAndKeepsPosition)
{
    // With no source frame, Read gives null and the position stays at 0.
    Stretch s(kFive, 0);
    EXPECT_FALSE(s.stream->Read());
    EXPECT_EQ(0, s.stream->GetPosition());
}

TEST(FrameStretch, SettingsAreNotImplemented)
{
    Stretch s;
    // Each failure must carry the description "Method not implemented", a call stack and the
    // throwing function's signature.
    auto check = [](const Zolvex::Proc::FilterException& e, const char* function) {
        EXPECT_EQ("Method not implemented", Zolvex::GetDescription(e));
        const std::string* stack = boost::get_error_info<Zolvex::TagCallStack>(e);
        EXPECT_NE(nullptr, stack);
        const char* const* f = boost::get_error_info<boost::throw_function>(e);
        ASSERT_NE(nullptr, f);
        EXPECT_STREQ(function, *f);
    };
    try {
        s.stream->Initialize(Zolvex::Core::Property("settings"));
        ADD_FAILURE() << "no throw";
    } catch (const Zolvex::Proc::FilterException& e) {
        check(e, "virtual void Zolvex::Proc::FrameStretch::Initialize(const Core::Property &)");
    }
    try {
        s.stream->GetSettings();
        ADD_FAILURE() << "no throw";
    } catch (const Zolvex::Proc::FilterException& e) {
        check(e, "virtual Zolvex::Core::Property Zolvex::Proc::FrameStretch::GetSettings() const");
    }
    // Callers catch the SDK's processing failures by their base.
    EXPECT_THROW(s.stream->GetSettings(), Zolvex::Proc::ProcException);
    EXPECT_THROW(s.stream->GetSettings(), Zolvex::Exception);
}

// Through the IStream base, the codec and statistics come from the source, ReadStream acts as
// Read, and Terminate reaches the source.
TEST(FrameStretch, ServesAsPlainStream)
{
    Stretch s;
    IStream& base = *s.stream;
    EXPECT_TRUE(base.GetSeekResult());
    EXPECT_EQ(kFive, base.GetDuration());
    EXPECT_EQ(s.source->codec.get(), s.stream->GetFormatCodec().get());
    EXPECT_EQ(static_cast<Zolvex::Conf::IFormatCodec*>(s.source->codec.get()), base.GetFormatCodecBase().get());
    EXPECT_EQ(7, base.GetStatistic().GetInt64());

    boost::intrusive_ptr<IData> d = base.ReadStream();
    ASSERT_TRUE(d);
    EXPECT_EQ(0, d->GetTimestamp());
    EXPECT_EQ(kFive, d->GetDuration());
    EXPECT_FALSE(base.ReadStream());

    EXPECT_FALSE(base.IsTerminated());
    base.Terminate();
    EXPECT_TRUE(s.source->terminated);
    EXPECT_TRUE(base.IsTerminated());
}

TEST(FrameStretch, LastReleaseLetsGoOfSource)
{
    Stretch s;
    // The stretch holds one reference and s.source the other; dropping the stretch leaves one.
    EXPECT_EQ(2, s.source->GetRefCount());
    s.stream.reset();
    EXPECT_EQ(1, s.source->GetRefCount());
}

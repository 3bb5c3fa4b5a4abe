/*
 * Checks the IStreamVideo helper GetFormatCodecBase against a stub stream whose only real
 * behaviour is returning whatever codec the test stores in it. With no codec stored, the helper
 * gives null. With a codec stored, it gives the same object seen through its IFormatCodec base,
 * holding exactly one reference of its own that is released when the pointer goes out of scope.
 */
#include <Zolvex/Proc/Interfaces/Stream>

#include <gtest/gtest.h>

using namespace Zolvex;

namespace {

// A video stream that only hands out a codec description.
class CodecOnlyStream : public Proc::IStreamVideo, private RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    boost::intrusive_ptr<Conf::IFormatCodecVideo> codec;

    void Initialize(const Core::Property&) override {}
    Core::Property GetSettings() const override { return Core::Property(); }
    long long GetDuration() const override { return 0; }
    long long GetPosition() override { return 0; }
    boost::intrusive_ptr<Proc::IData> ReadStream() override { return Read(); }
    void RequestSeek(long long, boost::intrusive_ptr<Proc::IStream>) override {}
    void DoSeek() override {}
    bool GetSeekResult() override { return false; }
    Core::Property GetStatistic() const override { return Core::Property(); }
    void Terminate() override {}
    bool IsTerminated() const override { return false; }
    void ReleaseInternalData() override {}
    // Never delivers data; only the codec description matters to these tests.
    boost::intrusive_ptr<Proc::IDataVideo> Read() override { return nullptr; }
    boost::intrusive_ptr<Conf::IFormatCodecVideo> GetFormatCodec() const override { return codec; }
};

} // namespace

TEST(StreamInterface, NoCodecGivesNullBase)
{
    boost::intrusive_ptr<CodecOnlyStream> s(new CodecOnlyStream);
    EXPECT_FALSE(s->GetFormatCodecBase());
}

TEST(StreamInterface, CodecBaseTakesOneReference)
{
    boost::intrusive_ptr<CodecOnlyStream> s(new CodecOnlyStream);
    s->codec = Conf::IFormatCodecVideo::Create();
    s->codec->InitByPixelAspect(640, 480, 1, 1);
    // Counted after the codec is stored, so the stub's own reference is already included.
    const long before = s->codec->GetRefCount();
    {
        boost::intrusive_ptr<Conf::IFormatCodec> base = s->GetFormatCodecBase();
        ASSERT_TRUE(base);
        EXPECT_EQ(base.get(), static_cast<Conf::IFormatCodec*>(s->codec.get()));
        // The temporary from GetFormatCodec has been released by now, so the one extra reference
        // belongs to base.
        EXPECT_EQ(s->codec->GetRefCount(), before + 1);
    }
    // Releasing base returns the count to where it was, so the helper leaves no reference behind.
    EXPECT_EQ(s->codec->GetRefCount(), before);
}

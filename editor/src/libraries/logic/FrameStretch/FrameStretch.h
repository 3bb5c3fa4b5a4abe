// A video stream that shows its source's first frame as one still frame for
// a given duration. Pictures in a composition play through it.
#pragma once

#include <Zolvex/Proc/Interfaces/Stream>
#include <Zolvex/RefCount>

#include <boost/intrusive_ptr.hpp>

namespace Zolvex {
namespace Proc {

// Microseconds.
typedef long long avTime;

class FrameStretch : public IStreamVideo, private Zolvex::RefCountImpl
{
public:
    // Throws std::invalid_argument for a null source or a duration <= 0.
    static boost::intrusive_ptr<FrameStretch> Create(const boost::intrusive_ptr<IStreamVideo>& source,
                                                     long long duration);

    ~FrameStretch() override;

    ZOLVEX_IMPLEMENT_REFCOUNT

    // The stretch has no settings; both throw FilterException.
    void Initialize(const Zolvex::Core::Property& settings) override;
    Zolvex::Core::Property GetSettings() const override;

    long long GetDuration() const override;
    long long GetPosition() override;
    boost::intrusive_ptr<IData> ReadStream() override;
    // Positions inside the stretch and rewinds the source to its start.
    void RequestSeek(long long t, boost::intrusive_ptr<IStream> reference) override;
    void DoSeek() override;
    bool GetSeekResult() override;
    Zolvex::Core::Property GetStatistic() const override;
    void Terminate() override;
    bool IsTerminated() const override;
    void ReleaseInternalData() override;

    // The still frame, stamped at the position and lasting the rest of the
    // stretch; then null until the next seek.
    boost::intrusive_ptr<IDataVideo> Read() override;
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override;

private:
    FrameStretch(const boost::intrusive_ptr<IStreamVideo>& source, avTime duration);

    avTime position;
    avTime duration;
    boost::intrusive_ptr<IStreamVideo> source;
};

} // namespace Proc
} // namespace Zolvex

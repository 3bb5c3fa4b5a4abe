/*
 * Implements the still-frame stream: a position clamped to [0, duration] decides whether Read
 * still has the frame to give. Seeking, termination, statistics and the codec format are forwarded
 * to the source. Read hands out at most one frame per seek or release. That frame is retimed to
 * start at the position and last to the end, and the position then jumps to the end.
 */
#include "libraries/logic/FrameStretch/FrameStretch.h"

#include <Zolvex/Core/Interfaces/Property>
#include <Zolvex/Exception>
#include <Zolvex/Proc/Exceptions>

#include <boost/assert/source_location.hpp>
#include <boost/throw_exception.hpp>

#include <algorithm>
#include <stdexcept>

namespace Zolvex {
namespace Proc {

namespace {

const char* const kFile = "src/libraries/logic/FrameStretch";

// Throws FilterException with the call stack and the given function and line as its source
// location; it never returns.
[[noreturn]] void ThrowNotImplemented(const char* function, int line)
{
    boost::throw_exception(FilterException() << Zolvex::TagDescription("Method not implemented")
                                             << Zolvex::TagCallStack(Zolvex::GetCallStack()),
                           boost::source_location(kFile, line, function));
}

} // namespace

boost::intrusive_ptr<FrameStretch> FrameStretch::Create(const boost::intrusive_ptr<IStreamVideo>& source,
                                                        long long duration)
{
    return boost::intrusive_ptr<FrameStretch>(new FrameStretch(source, duration));
}

FrameStretch::FrameStretch(const boost::intrusive_ptr<IStreamVideo>& source, avTime duration)
    : position(0), duration(duration), source(source)
{
    // Both checks run before any use, so every other method may call source without a null test
    // and Read never divides the stretch into a zero or negative length.
    if (!source || duration <= 0)
        boost::throw_exception(
            Zolvex::AddStack(std::invalid_argument("FrameStretch")),
            boost::source_location(kFile, __LINE__,
                                   "Zolvex::Proc::FrameStretch::FrameStretch(const "
                                   "boost::intrusive_ptr<IStreamVideo> &, avTime)"));
}

FrameStretch::~FrameStretch() = default;

void FrameStretch::Initialize(const Zolvex::Core::Property&)
{
    ThrowNotImplemented("virtual void Zolvex::Proc::FrameStretch::Initialize(const Core::Property &)",
                        __LINE__);
}

Zolvex::Core::Property FrameStretch::GetSettings() const
{
    ThrowNotImplemented("virtual Zolvex::Core::Property Zolvex::Proc::FrameStretch::GetSettings() const",
                        __LINE__);
}

long long FrameStretch::GetDuration() const
{
    return duration;
}

long long FrameStretch::GetPosition()
{
    return position;
}

boost::intrusive_ptr<IData> FrameStretch::ReadStream()
{
    // A null frame from Read stays null after the conversion to the generic data pointer.
    boost::intrusive_ptr<IDataVideo> frame = Read();
    return boost::intrusive_ptr<IData>(frame.get());
}

void FrameStretch::RequestSeek(long long t, boost::intrusive_ptr<IStream> reference)
{
    // Clamping keeps position inside the stretch. With duration 5000000, a seek to 7000000 gives
    // 5000000 and Read then returns null; a seek to -10 gives 0.
    position = std::max<avTime>(std::min<avTime>(t, duration), 0);
    // The still frame is always the source's first one.
    source->RequestSeek(0, reference);
}

void FrameStretch::DoSeek()
{
    source->DoSeek();
}

bool FrameStretch::GetSeekResult()
{
    // Reports success whatever the source's own seek did.
    return true;
}

Zolvex::Core::Property FrameStretch::GetStatistic() const
{
    return source->GetStatistic();
}

void FrameStretch::Terminate()
{
    source->Terminate();
}

bool FrameStretch::IsTerminated() const
{
    return source->IsTerminated();
}

void FrameStretch::ReleaseInternalData()
{
    // Rewinding to 0 makes the next Read give the frame for the whole duration again.
    position = 0;
    source->ReleaseInternalData();
}

boost::intrusive_ptr<IDataVideo> FrameStretch::Read()
{
    // The frame was already given since the last seek, or the seek landed at the end.
    if (position == duration)
        return boost::intrusive_ptr<IDataVideo>();
    boost::intrusive_ptr<IDataVideo> frame = source->Read();
    // A source with nothing to give leaves the stretch where it is.
    if (!frame)
        return frame;
    // With duration 5000000 and position 2000000 the frame is stamped at 2000000 and lasts
    // 3000000. Moving the position to the end makes the next Read return null.
    frame->SetTimestamp(position);
    frame->SetDuration(duration - position);
    position = duration;
    return frame;
}

boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> FrameStretch::GetFormatCodec() const
{
    return source->GetFormatCodec();
}

} // namespace Proc
} // namespace Zolvex

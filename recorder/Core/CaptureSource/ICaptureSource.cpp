/*
 * Default behaviour for optional capture-source calls: queued intervals are ignored, read rate
 * reports -1.0 (unmeasured), and timing is stored.
 */
#include "Core/CaptureSource/ICaptureSource.h"

#include "Core/CaptureTiming.h"

namespace Zolvex {
namespace Pindrel {

ICaptureSource::~ICaptureSource() {}

void ICaptureSource::SetQueuedInterval(long long) {}

double ICaptureSource::GetAverageNumReadsPerSecond() const
{
    return -1.0;
}

void ICaptureSource::SetTiming(boost::shared_ptr<CaptureTiming> timing)
{
    m_timing = timing;
}

} // namespace Pindrel
} // namespace Zolvex

// Converted sound handed out on a time line of its own: from the first
// block's time on, each block follows the last one's end, so resampling
// leaves neither gaps nor overlaps.
#pragma once

#include "AudioConvert.h"

#include <Zolvex/Proc/DataFF>

namespace Zolvex {
namespace Proc {
namespace Detail {

class ConvertedAudio
{
public:
    // The next block converted starts the time line again.
    void Restart() { m_started = false; }
    bool Started() const { return m_started; }

    // Converts the frame's sound; the first one after a restart puts the
    // time line's start at `stamp`. Returns the frames converted.
    int Convert(AudioConvert& convert, const AVFrame* f, long long stamp)
    {
        const int n = convert.Convert(f->extended_data, f->nb_samples, m_buffer);
        if (!m_started) {
            m_stamp = stamp;
            m_done = 0;
            m_started = true;
        }
        return n;
    }

    // The `frames` frames converted last, in `info`, as the time line's
    // next block; `end` becomes where it ends.
    boost::intrusive_ptr<IDataAudio> Next(const Zolvex::Conf::SampleInfo& info, int frames, long long& end)
    {
        boost::intrusive_ptr<IDataAudio> out = DataAudioFF::CreateByBuffer(
            info, m_buffer[0].data(), static_cast<std::size_t>(frames) * info.GetBytesPerFrame());
        out->SetTimestamp(m_stamp + m_done * 1000000 / info.sampleRate);
        m_done += frames;
        end = m_stamp + m_done * 1000000 / info.sampleRate;
        return out;
    }

private:
    bool m_started = false;
    long long m_stamp = 0;
    long long m_done = 0; // frames handed out since the start
    std::vector<std::vector<uint8_t>> m_buffer;
};

} // namespace Detail
} // namespace Proc
} // namespace Zolvex

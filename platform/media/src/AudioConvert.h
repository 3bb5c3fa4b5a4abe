// Converts interleaved or planar audio blocks between sample formats, rates
// and channel counts.
#pragma once

#include "Internal.h"

#include <Zolvex/Conf/FormatCodec>

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace Zolvex {
namespace Proc {
namespace Detail {

class AudioConvert
{
public:
    AudioConvert() = default;
    AudioConvert(const AudioConvert&) = delete;
    AudioConvert& operator=(const AudioConvert&) = delete;
    ~AudioConvert() { swr_free(&m_swr); }

    // Prepares for input in `in` format producing `out`; reuses the context
    // while both stay the same.
    void Configure(AVSampleFormat inFormat, int inRate, int inChannels, AVSampleFormat outFormat, int outRate,
                   int outChannels)
    {
        if (m_swr && inFormat == m_inFormat && inRate == m_inRate && inChannels == m_inChannels &&
            outFormat == m_outFormat && outRate == m_outRate && outChannels == m_outChannels)
            return;
        swr_free(&m_swr);
        AVChannelLayout inLayout, outLayout;
        av_channel_layout_default(&inLayout, inChannels);
        av_channel_layout_default(&outLayout, outChannels);
        int rc = swr_alloc_set_opts2(&m_swr, &outLayout, outFormat, outRate, &inLayout, inFormat, inRate, 0,
                                     nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        // Mono sound goes to every channel at full level, not 3 dB down.
        if (rc >= 0 && inChannels == 1 && outChannels > 1) {
            const std::vector<double> matrix(static_cast<std::size_t>(outChannels), 1.0);
            rc = swr_set_matrix(m_swr, matrix.data(), 1);
        }
        if (rc < 0 || (rc = swr_init(m_swr)) < 0) {
            swr_free(&m_swr);
            FailFF("Can't set up audio conversion", rc);
        }
        m_inFormat = inFormat;
        m_inRate = inRate;
        m_inChannels = inChannels;
        m_outFormat = outFormat;
        m_outRate = outRate;
        m_outChannels = outChannels;
    }

    // Converts `count` input frames; returns the frames written to `out`
    // (planes as FFmpeg lays them out for the output format), which is
    // resized to fit.
    int Convert(const uint8_t* const* in, int count, std::vector<std::vector<uint8_t>>& out)
    {
        const int capacity = swr_get_out_samples(m_swr, count);
        const bool planar = av_sample_fmt_is_planar(m_outFormat);
        const int planes = planar ? m_outChannels : 1;
        const int bytes = capacity * av_get_bytes_per_sample(m_outFormat) * (planar ? 1 : m_outChannels);
        out.resize(planes);
        std::vector<uint8_t*> ptrs(planes);
        for (int i = 0; i < planes; ++i) {
            if (static_cast<int>(out[i].size()) < bytes)
                out[i].resize(bytes);
            ptrs[i] = out[i].data();
        }
        const int n = swr_convert(m_swr, ptrs.data(), capacity, const_cast<const uint8_t**>(in), count);
        if (n < 0)
            FailFF("Audio conversion failed", n);
        return n;
    }

private:
    SwrContext* m_swr = nullptr;
    AVSampleFormat m_inFormat = AV_SAMPLE_FMT_NONE, m_outFormat = AV_SAMPLE_FMT_NONE;
    int m_inRate = 0, m_inChannels = 0, m_outRate = 0, m_outChannels = 0;
};

} // namespace Detail
} // namespace Proc
} // namespace Zolvex

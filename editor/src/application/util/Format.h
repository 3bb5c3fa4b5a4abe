#pragma once

// Display texts of times and of video and audio settings.

#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Conf/FrameInfo>

#include <QString>
#include <QTime>

namespace Format {

// "mm:ss" below an hour, "hh:mm:ss" below a day, then "h:mm:ss" with all
// the hours (25:01:01). A negative count gets a leading "-".
QString time(int seconds);
// The clock time that long after midnight; wraps every 24 hours.
QTime msToQTime(long long ms);

// "1280x720 16:9 44.1 kHz Stereo".
QString projectSettings(const Zolvex::Conf::FrameInfo& frame, const Zolvex::Conf::SampleInfo& sample);
// "1280x720 16:9".
QString videoSettings(const Zolvex::Conf::FrameInfo& frame);
// "128 kbps 44.1 kHz Stereo", or "96 kbps - 192 kbps 44.1 kHz Stereo" for a
// range of bit rates (lower first).
QString audioSettings(const Zolvex::Conf::SampleInfo& sample, long long lowerBitrate, long long upperBitrate);

// The same from the editor's video and audio records (anything with width
// and height, and sampleRate and channelLayout fields).
template <class Video, class Audio>
QString projectSettings(const Video* video, const Audio* audio);
template <class Video>
QString videoSettings(const Video* video);
template <class Audio>
QString audioSettings(const Audio* audio, long long lowerBitrate, long long upperBitrate);

namespace Details {

// Throws boost::bad_rational for a height of 0.
QString projectSettings(long long width, long long height, int sampleRate, int channelLayout);
QString videoSettings(long long width, long long height);
QString audioSettings(int sampleRate, int channelLayout, long long lowerBitrate, long long upperBitrate);

} // namespace Details

template <class Video, class Audio>
QString projectSettings(const Video* video, const Audio* audio)
{
    return Details::projectSettings(video->width, video->height, audio->sampleRate, audio->channelLayout);
}

template <class Video>
QString videoSettings(const Video* video)
{
    return Details::videoSettings(video->width, video->height);
}

template <class Audio>
QString audioSettings(const Audio* audio, long long lowerBitrate, long long upperBitrate)
{
    return Details::audioSettings(audio->sampleRate, audio->channelLayout, lowerBitrate, upperBitrate);
}

} // namespace Format

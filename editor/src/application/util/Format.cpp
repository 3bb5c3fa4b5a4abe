/*
 * Turns durations, clock times and the media SDK's frame and sample settings into the texts the
 * editor shows. The public functions unpack the SDK structs and pass the numbers to Details.
 * Details builds each text from a reduced aspect ratio, the SDK's sample-rate and bit-rate
 * formatting, and the translated name of the channel layout.
 */
#include "application/util/Format.h"

#include <Zolvex/Conf/LayoutRecord>
#include <Zolvex/Core/Localization>
#include <Zolvex/Util/Utils.h>

#include <boost/rational.hpp>

#include <limits>

namespace Format {

namespace {

QString layoutName(int layout)
{
    // The int is cast to the SDK's layout enum, and the record's name is translated in the "core"
    // localisation domain.
    const Zolvex::Conf::LayoutRecord& record =
        Zolvex::Conf::LayoutRecord::Find(static_cast<Zolvex::Conf::ChannelLayout>(layout));
    return Zolvex::Util::Utf8ToQString(Zolvex::Core::GetLocalizationManagerForDomain("core")->Translate(record.name));
}

QString bitrateText(long long lower, long long upper)
{
    if (lower == upper)
        return Zolvex::Util::FormatBitrate(lower);
    return Zolvex::Util::FormatBitrate(lower) + " - " + Zolvex::Util::FormatBitrate(upper);
}

} // namespace

QString time(int seconds)
{
    // The minimum int cannot be negated, so it prints as the maximum, one second short. Example:
    // -75 gives "-" followed by "01:15".
    if (seconds < 0)
        return "-" + time(seconds == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -seconds);
    const QTime clock = QTime(0, 0, 0, 0).addSecs(seconds);
    if (seconds < 3600)
        return clock.toString("mm:ss");
    if (seconds < 86400)
        return clock.toString("hh:mm:ss");
    // QTime wraps at midnight, so past a day only minutes and seconds come from it and the hours
    // are computed: 90061 s gives 25 and "01:01", so "25:01:01".
    return QString("%1:%2").arg(seconds / 3600).arg(clock.toString("mm:ss"));
}

QTime msToQTime(long long ms)
{
    // The remainder keeps the value within int before the cast; a negative remainder counts back
    // from midnight, so -1000 gives 23:59:59.
    return QTime(0, 0, 0, 0).addMSecs(static_cast<int>(ms % 86400000LL));
}

QString projectSettings(const Zolvex::Conf::FrameInfo& frame, const Zolvex::Conf::SampleInfo& sample)
{
    return Details::projectSettings(frame.width, frame.height, sample.sampleRate, sample.layout);
}

QString videoSettings(const Zolvex::Conf::FrameInfo& frame)
{
    return Details::videoSettings(frame.width, frame.height);
}

QString audioSettings(const Zolvex::Conf::SampleInfo& sample, long long lowerBitrate, long long upperBitrate)
{
    return Details::audioSettings(sample.sampleRate, sample.layout, lowerBitrate, upperBitrate);
}

namespace Details {

QString projectSettings(long long width, long long height, int sampleRate, int channelLayout)
{
    // boost::rational reduces the ratio: 1280x720 gives 16:9, and 1366x768 gives 683:384.
    const boost::rational<long long> aspect(width, height);
    return QString("%1x%2 %3:%4 %5 %6")
        .arg(QString::number(width), QString::number(height), QString::number(aspect.numerator()),
            QString::number(aspect.denominator()), Zolvex::Util::FormatSampleRate(sampleRate),
            layoutName(channelLayout));
}

QString videoSettings(long long width, long long height)
{
    const boost::rational<long long> aspect(width, height);
    return QString("%1x%2 %3:%4")
        .arg(QString::number(width), QString::number(height), QString::number(aspect.numerator()),
            QString::number(aspect.denominator()));
}

QString audioSettings(int sampleRate, int channelLayout, long long lowerBitrate, long long upperBitrate)
{
    return QString("%1 %2 %3")
        .arg(bitrateText(lowerBitrate, upperBitrate), Zolvex::Util::FormatSampleRate(sampleRate),
            layoutName(channelLayout));
}

} // namespace Details

} // namespace Format

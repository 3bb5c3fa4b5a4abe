/*
 * Opens a media file through the media SDK on a worker thread. It records the file's container,
 * size, length, and usable picture and sound tracks, then keeps the raw stream of one track.
 * execute() wraps open() so that any SDK exception becomes failure text, and a run without a raw
 * stream leaves a reason and a warning in the log. open() stops early on encrypted files and on
 * lengths read only in part; listVideo() and listAudio() turn each stream's codec description into
 * a track record. statedLength() gives a bounded, header-only check of the same default track for
 * callers on the GUI thread.
 */
#include "libraries/logic/Core/Executors.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Exception>
#include <Zolvex/Proc/Source>

#include <QFileInfo>

#include <boost/exception/get_error_info.hpp>
#include <glog/logging.h>

#include <cstdint>

namespace Core {

namespace {

typedef Zolvex::Core::Property Property;
typedef Zolvex::Conf::IFormatCodec FC;
typedef Zolvex::Conf::IFormatCodecVideo FCV;
typedef Zolvex::Conf::IFormatFile FF;

// A missing tag, or one without a value, reads as an empty string, so callers test for emptiness
// rather than presence.
std::string childString(const Property& p, const char* tag)
{
    const Property::const_iterator it = p.FindChild(tag);
    return it != p.end() && it->HasValue() ? it->GetString() : std::string();
}

// Absent or valueless tags read as 0, so a file without a size tag reports size 0.
long long childInt(const Property& p, const char* tag)
{
    const Property::const_iterator it = p.FindChild(tag);
    return it != p.end() && it->HasValue() ? it->GetInt64() : 0;
}

// Absent or valueless tags read as false.
bool childBool(const Property& p, const char* tag)
{
    const Property::const_iterator it = p.FindChild(tag);
    return it != p.end() && it->HasValue() && it->GetBool();
}

// The track a file is opened with when none is asked for: the first
// picture, else the first sound; -1 when it has neither.
int defaultTrack(const Zolvex::Proc::ISource& source)
{
    // Only the first sound index is kept, and a picture returns at once. Example: streams audio,
    // video, audio give 1; streams audio, audio give 0.
    int audio = -1;
    for (int i = 0; i < source.GetStreamCount(); ++i) {
        const int type = source.GetStream(i)->GetMediaType();
        if (type == Zolvex::Proc::IStreamRaw::MEDIA_TYPE_VIDEO)
            return i;
        if (type == Zolvex::Proc::IStreamRaw::MEDIA_TYPE_AUDIO && audio < 0)
            audio = i;
    }
    return audio;
}

} // namespace

long long statedLength(const QString& path)
{
    // A pipe would hold the caller until something writes to it.
    if (!QFileInfo(path).isFile())
        return -1;
    // Any SDK exception, including one for a file it cannot parse, becomes -1 and is not passed on
    // to the caller.
    try {
        const QByteArray utf8 = path.toUtf8();
        boost::intrusive_ptr<Zolvex::Proc::ISource> source = Zolvex::ClientAPI::OpenSource(
            Zolvex::ioPath(std::string(utf8.constData(), utf8.size())), Zolvex::Proc::LengthReading::Bounded);
        const int track = defaultTrack(*source);
        // Returning -1 for a file without tracks, or for a bounded reading that stopped early,
        // keeps a partial length from ever being compared.
        if (track < 0 || !source->IsLengthWhole())
            return -1;
        // The SDK duration is divided by 1000 to give milliseconds, truncating. Example: 2,500,999
        // becomes 2500.
        return source->GetStream(track)->GetDuration() / 1000;
    } catch (const std::exception&) {
        return -1;
    }
}

std::string describeFailure(const std::exception& e)
{
    // Uses the description tag attached by the SDK when present, and falls back to what()
    // otherwise.
    if (const std::string* text = boost::get_error_info<Zolvex::TagDescription>(e))
        return *text;
    return e.what();
}

FileOpenerImpl::FileOpenerImpl(const QString& path, int trackIndex)
    : path(path)
    , trackIndex(trackIndex)
{
}

FileOpenerImpl::~FileOpenerImpl() = default;

void FileOpenerImpl::execute()
{
    try {
        open();
    } catch (const std::exception& e) {
        // An exception leaves rawStream empty, so the warning below is logged with this text.
        failure_ = describeFailure(e);
    }
    // open() can return with no stream and no reason, for example when no stream is picture or
    // sound; this gives the log line a cause.
    if (!rawStream && failure_.empty())
        failure_ = "no usable track in '" + path.toStdString() + "'";
    if (!rawStream)
        LOG(WARNING) << "File not opened: " << failure_;
}

void FileOpenerImpl::open()
{
    // The explicit size passes the whole UTF-8 byte array, so non-ASCII names reach the SDK
    // intact.
    const QByteArray utf8 = path.toUtf8();
    // On a worker: a file that states no length (left by a recorder that was
    // killed) is read to its end for it, however long that takes.
    boost::intrusive_ptr<Zolvex::Proc::ISource> source = Zolvex::ClientAPI::OpenSource(
        Zolvex::ioPath(std::string(utf8.constData(), utf8.size())), Zolvex::Proc::LengthReading::ToItsEnd);
    const Property& description = source->GetFormatFile()->GetProperty();
    // Any non-empty encryption tag counts as encrypted; its value is not examined, and no stream
    // is kept.
    if (!childString(description, FF::TAG_ENCRYPTION).empty()) {
        failure_ = "the file is encrypted";
        return;
    }
    // A story cuts its clips at their length: a length read in part (a pipe,
    // a live playlist, which do not end) would end the clip where the reading
    // stopped.
    if (!source->IsLengthWhole()) {
        failure_ = "the length of '" + path.toStdString() + "' is not stated and was read only in part: it does not end";
        return;
    }
    // Format, size and length are filled only after both checks pass. On an early return they stay
    // empty and 0.
    format = childString(description, FF::TAG_CONTAINER);
    size = childInt(description, FF::TAG_FORMAT_FILE_SIZE);
    // This file length is later copied into every listed track.
    length = source->GetDuration() / 1000;

    // When a track is requested, nothing is listed and that stream is taken as it is, so
    // videoTracks() and audioTracks() stay empty.
    if (trackIndex != -1) {
        rawStream = source->GetStream(trackIndex);
        return;
    }
    // Streams of other media types, and those the list functions reject, are not listed. Listed
    // tracks still carry the stream's own index.
    for (int i = 0; i < source->GetStreamCount(); ++i) {
        boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> stream = source->GetStream(i);
        const int type = stream->GetMediaType();
        if (type == Zolvex::Proc::IStreamRaw::MEDIA_TYPE_VIDEO)
            listVideo(i, stream);
        else if (type == Zolvex::Proc::IStreamRaw::MEDIA_TYPE_AUDIO)
            listAudio(i, stream);
    }
    // The first picture, else the first sound, becomes the raw stream, and its index is stored for
    // streamRawTrackIndex(). With neither, rawStream stays empty and execute() logs why.
    const int chosen = defaultTrack(*source);
    if (chosen >= 0) {
        trackIndex = chosen;
        rawStream = source->GetStream(chosen);
    }
}

void FileOpenerImpl::listVideo(int index, const boost::intrusive_ptr<Zolvex::Proc::IStreamRaw>& stream)
{
    // A stream whose codec description is not a video one, or has no codec id, is left out.
    boost::intrusive_ptr<FCV> codec = boost::dynamic_pointer_cast<FCV>(stream->GetFormatCodec());
    if (!codec || !codec->GetProperty().HasChild(FC::TAG_CODEC_ID))
        return;
    const std::string codecId = childString(codec->GetProperty(), FC::TAG_CODEC_ID);
    // Tracks with these two codec ids are never listed.
    if (codecId == FCV::CODEC_ID_VP6F || codecId == FCV::CODEC_ID_ANSI)
        return;
    if (codecId == FCV::CODEC_ID_JPEG2000) {
        // Listed only when its first frame decodes.
        boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoder =
            Zolvex::Core::CoreManager::Instance().GetCodecFactory()->CreateVideoDecoder(stream);
        // A probe decoder reads one frame; if that read fails, the track is dropped. This costs
        // one decode per such track on the worker.
        if (!decoder->Read())
            return;
    }
    Media::File::Track::Video track;
    track.file = nullptr;
    track.index = index;
    track.isImage = childBool(codec->GetProperty(), FCV::TAG_IMAGE_FLAG);
    // Still images get length 0; other video tracks take the whole file's length, not a duration
    // of their own.
    track.length = track.isImage ? 0 : length;
    track.codecId = codecId;
    track.bitrate = static_cast<int>(childInt(codec->GetProperty(), FC::TAG_BITRATE));
    track.width = codec->GetWidth();
    track.height = codec->GetHeight();
    track.frameRateN = codec->GetFrameRateNum();
    track.frameRateD = codec->GetFrameRateDen();
    // Products kept in 32 bits, as the track stores them.
    const int32_t x = static_cast<int32_t>(static_cast<int64_t>(track.width) * codec->GetPixelAspectNum());
    const int32_t y = static_cast<int32_t>(static_cast<int64_t>(track.height) * codec->GetPixelAspectDen());
    // Display aspect is width times the pixel-aspect numerator against height times its
    // denominator. Example: 720x576 with pixel aspect 16:15 gives 11520 and 8640, a 4:3 ratio,
    // which is handed to reduceAspect.
    Media::reduceAspect(x, y, track.aspectX, track.aspectY);
    videoTracks_.append(track);
}

void FileOpenerImpl::listAudio(int index, const boost::intrusive_ptr<Zolvex::Proc::IStreamRaw>& stream)
{
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> codec =
        boost::dynamic_pointer_cast<Zolvex::Conf::IFormatCodecAudio>(stream->GetFormatCodec());
    if (!codec || !codec->GetProperty().HasChild(FC::TAG_CODEC_ID))
        return;
    // Layout and sample format come from the sample info, but the rate comes from the codec's tag,
    // so a missing rate tag gives 0.
    const Zolvex::Conf::SampleInfo info = codec->GetSampleInfo();
    Media::File::Track::Audio track;
    track.file = nullptr;
    track.index = index;
    // Sound tracks, like picture tracks, take the whole file's length.
    track.length = length;
    track.codecId = childString(codec->GetProperty(), FC::TAG_CODEC_ID);
    track.bitrate = static_cast<int>(childInt(codec->GetProperty(), FC::TAG_BITRATE));
    track.channelLayout = info.layout;
    track.sampleRate = static_cast<int>(childInt(codec->GetProperty(), Zolvex::Conf::IFormatCodecAudio::TAG_SAMPLE_RATE));
    track.sampleFormat = info.format;
    audioTracks_.append(track);
}

} // namespace Core

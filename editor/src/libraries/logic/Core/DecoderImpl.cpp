/*
 * Runs decoding jobs for one video or audio track. VideoDecoderImpl builds a decoded stream from
 * the raw track unless one is given, and checks that it yields a sample. It then makes a
 * letterboxed BGRA preview stream for each requested position in milliseconds. AudioDecoderImpl
 * only builds and checks its decoder. execute logs each failure and leaves decodedStream, or the
 * remaining previews, unset.
 */
#include "libraries/logic/Core/Executors.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/Filters>
#include <Zolvex/Proc/OneFrame>

#include <glog/logging.h>

#include <stdexcept>

namespace Core {

namespace {

bool isImage(const boost::intrusive_ptr<Zolvex::Proc::IStreamVideo>& stream)
{
    // With no codec, or with the image flag absent or unset, the stream counts as not an image.
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> codec = stream->GetFormatCodec();
    if (!codec)
        return false;
    const Zolvex::Core::Property& p = codec->GetProperty();
    const Zolvex::Core::Property::const_iterator it = p.FindChild(Zolvex::Conf::IFormatCodecVideo::TAG_IMAGE_FLAG);
    return it != p.end() && it->HasValue() && it->GetBool();
}

// The frame letterboxed into the preview box, as a stream that hands it out
// once after each seek.
boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> previewOf(const boost::intrusive_ptr<Zolvex::Proc::IDataVideo>& frame)
{
    Zolvex::Proc::SettingsResizer settings;
    settings.kind = 4;
    settings.method = 3;
    settings.width = VideoDecoderImpl::previewWidth;
    settings.height = VideoDecoderImpl::previewHeight;
    settings.aspectNum = 1;
    settings.aspectDen = 1;
    settings.pixelFormat = AV_PIX_FMT_BGRA;
    boost::intrusive_ptr<Zolvex::Proc::IFilterResize> resize =
        Zolvex::Core::CoreManager::Instance().GetFilterFactory()->CreateFilterResize(
            Zolvex::Proc::StreamOneFrameVideo::Create(frame), Zolvex::Proc::ImplNames::DEFAULT);
    resize->SetSettings(settings);
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> small = resize->Read();
    // The exception reaches execute, which logs it and stops making previews.
    if (!small)
        throw std::runtime_error("the preview frame could not be resized");
    boost::intrusive_ptr<Zolvex::Proc::StreamOneFrameVideo> preview = Zolvex::Proc::StreamOneFrameVideo::Create(small);
    Zolvex::Proc::SettingsStreamOneFrame once;
    once.frameCount = 1;
    preview->SetSettings(once);
    return preview;
}

// A decoder that opens may still fail on the track's data: only a stream
// that gives its first sample is handed on, rewound.
template <class S>
void checkDecodes(const boost::intrusive_ptr<S>& stream)
{
    // The check uses up the first sample, so the stream is rewound to 0 before anyone else reads
    // it.
    if (!stream->Read())
        throw std::runtime_error("the track gives no decodable data");
    stream->RequestSeek(0, nullptr);
    stream->DoSeek();
}

} // namespace

// positions are in milliseconds; a decoded stream that is given makes execute skip decode.
VideoDecoderImpl::VideoDecoderImpl(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw,
                                   boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoded,
                                   const std::set<long long>& positions)
    : rawStream(raw)
    , previewPositions_(positions)
    , decodedStream(decoded)
{
}

VideoDecoderImpl::~VideoDecoderImpl() = default;

void VideoDecoderImpl::execute()
{
    try {
        if (!decodedStream)
            decode();
        if (!previewPositions_.empty())
            extractPreviews();
    } catch (const std::exception& e) {
        LOG(WARNING) << "Video decoding failed: " << describeFailure(e);
    }
}

void VideoDecoderImpl::decode()
{
    if (!rawStream)
        throw std::invalid_argument("no track to decode");
    Zolvex::Core::CoreManager& core = Zolvex::Core::CoreManager::Instance();
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoder = core.GetCodecFactory()->CreateVideoDecoder(rawStream);
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> stream = decoder;
    // Still images go out straight from the decoder; every other track goes through the default
    // video filter stream.
    if (!isImage(decoder))
        stream = core.GetFilterFactory()->CreateFilterVideoStream(decoder, Zolvex::Proc::ImplNames::DEFAULT);
    checkDecodes(stream);
    // Set only after the check passes, so a failed decoder leaves decodedStream null.
    decodedStream = stream;
}

void VideoDecoderImpl::extractPreviews()
{
    const bool image = isImage(decodedStream);
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> still;
    for (long long position : previewPositions_) {
        // An image has one frame, so every later position shares the first preview; positions {0,
        // 5000} of a clip seek 0 and then 5,000,000 us.
        if (image && still) {
            previews[position] = still;
            continue;
        }
        decodedStream->RequestSeek(position * 1000, nullptr);
        decodedStream->DoSeek();
        boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame = decodedStream->Read();
        // A position without a frame gets no entry in previews.
        if (!frame) {
            LOG(WARNING) << "No frame for a preview at " << position << " ms";
            continue;
        }
        boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> preview = previewOf(frame);
        previews[position] = preview;
        if (image)
            still = preview;
    }
    // Internal data is released once, after every position has been read.
    decodedStream->ReleaseInternalData();
}

AudioDecoderImpl::AudioDecoderImpl(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw)
    : rawStream(raw)
{
}

AudioDecoderImpl::~AudioDecoderImpl() = default;

void AudioDecoderImpl::execute()
{
    try {
        // No decoder is built without a raw track, and the failure is logged like a decoding
        // error.
        if (!rawStream)
            throw std::invalid_argument("no track to decode");
        boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> stream =
            Zolvex::Core::CoreManager::Instance().GetCodecFactory()->CreateAudioDecoder(rawStream);
        checkDecodes(stream);
        decodedStream = stream;
    } catch (const std::exception& e) {
        LOG(WARNING) << "Sound decoding failed: " << describeFailure(e);
    }
}

} // namespace Core

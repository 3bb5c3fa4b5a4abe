/*
 * Builds an export run for one composition. initialize checks the input, observes the composition,
 * and registers a video and/or audio format derived from the composition's sources and the
 * selected preset, together with a stream request for each. Changes to those requests post an
 * event to the scheduler, whose callback tryToStart waits until every needed stream is available,
 * marks the requests as in use, prepares the codec settings and starts the converter. The
 * converter's callbacks are relayed as signals, and errors from starting or converting go through
 * fail, while the destructor stops a running converter and withdraws what was registered here.
 */
#include "application/export/Transcoder.h"

#include "application/export/ConversionSetup.h"
#include "application/export/PresetProvider.h"
#include "application/export/TranscodingErrors.h"

#include <Zolvex/Conf/PresetTags>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/Filters>
#include <Zolvex/Proc/ProcessingError>

#include <QCoreApplication>
#include <QEvent>

#include <boost/integer/common_factor.hpp>

#include <algorithm>

namespace Export {

namespace {

using Zolvex::Core::Property;
namespace Tags = Zolvex::Conf::CodecTags;
namespace Filters = Zolvex::Conf::FilterTags;

// A lookup that tolerates null, so nested lookups such as child(child(stream, a), b) need no check
// between the steps.
const Property* child(const Property* node, const std::string& name)
{
    return node ? node->ChildOrNull(name) : nullptr;
}

// The node's integer value, or fallback when the node is absent or holds no value.
long long intOf(const Property* node, long long fallback)
{
    return node && node->HasValue() ? node->GetInt64() : fallback;
}

// The frame rate under the preset stream's frame-rate filter, or the keep-original marker when the
// filter or its rate is missing.
boost::rational<long long> presetRate(const Property* videoStream)
{
    const Property* fps = child(child(videoStream, Filters::CLASS_ID_FRAMERATE), Tags::TAG_FPS);
    return fps && fps->HasValue() ? fps->GetRational() : Filters::MARK_USE_ORIGINAL_FRAMERATE;
}

// Brings a fraction to lowest terms with a positive denominator, and a zero on either side gives
// 0/1. Example: 60000/-2002 becomes -60000/2002, the gcd of 60000 and 2002 is 2, and the result is
// -30000/1001.
void reduce(long long& n, long long& d)
{
    if (n == 0 || d == 0) {
        n = 0;
        d = 1;
        return;
    }
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // gcd gets the magnitude of n, and d is already positive here, so g is at least 1 and both
    // divisions are exact.
    const long long g = boost::integer::gcd(n < 0 ? -n : n, d);
    n /= g;
    d /= g;
}

} // namespace

Transcoder::Transcoder(QObject* parent)
    : Message::Details::Agent("Transcoder")
    , QObject(parent)
{
}

Transcoder::~Transcoder()
{
    if (converter && converter->IsRunning()) {
        converter->RequestStop();
        converter->Stop();
    }
    // Removes the formats this object inserted into the composition, each by its own change
    // request and only if still present, then stops observing the composition.
    if (const Composition::Object* c = composition()) {
        if (c->videos.count(&videoFormat)) {
            auto chain = Message::View<Composition::Object>::change(c);
            chain->videos.erase(&videoFormat);
        }
        if (c->audios.count(&audioFormat)) {
            auto chain = Message::View<Composition::Object>::change(c);
            chain->audios.erase(&audioFormat);
        }
        Message::View<Composition::Object>::forget(c);
    }
    // Each request is removed only while the stream view still knows it, since initialize adds one
    // only when its format was configured.
    if (Message::View<Stream::VideoObject>::knows(&videoRequest))
        Message::View<Stream::VideoObject>::doRemove(&videoRequest);
    if (Message::View<Stream::AudioObject>::knows(&audioRequest))
        Message::View<Stream::AudioObject>::doRemove(&audioRequest);
    // Destroying the scheduler drops any start event still queued for it, and the converter is
    // released last.
    scheduler.reset();
    converter.reset();
}

// The composition observed by initialize, or null when none is observed.
const Composition::Object* Transcoder::composition() const
{
    const auto& known = Message::View<Composition::Object>::knownRecords();
    return known.empty() ? nullptr : known.begin()->first;
}

// The checks run in order; the first that fails sets error and returns before anything is stored
// or registered.
bool Transcoder::initialize(Data data, QString& error)
{
    if (!data.composition) {
        error = tr("No composition provided");
        return false;
    }
    if (!data.composition->video) {
        error = tr("No video provided");
        return false;
    }
    if (!data.composition->audio) {
        error = tr("No audio provided");
        return false;
    }
    if (!data.presetProvider || data.presetProvider->selectedPresetId.empty()
        || !data.presetProvider->storage->GetPreset(data.presetProvider->selectedPresetId)) {
        error = tr("No export preset provided");
        return false;
    }
    // A preset that makes neither stream of this project would never start.
    if (!data.presetProvider->videoExists(data.composition->video)
        && !data.presetProvider->audioExists(data.composition->audio)) {
        // Error code 1 is the one describeTranscodingError turns into the message that no stream
        // suits the preset.
        error = describeTranscodingError(Zolvex::Proc::ProcessingError(1, std::string(), std::string()));
        return false;
    }
    outputPath = data.outputPath;
    presetProvider = data.presetProvider;
    // The scheduler exists only after every check has passed, so schedule() does nothing for a
    // transcoder that failed to initialize.
    scheduler.reset(new Scheduler<Transcoder>(this, &Transcoder::tryToStart, 0, true));
    // Observed before configuring, because configureVideo and configureAudio find the composition
    // through composition().
    Message::View<Composition::Object>::observe(data.composition);
    // A request is added only for a stream the preset makes, so one of the two may be left out,
    // and videoNeeded and audioNeeded report which.
    if (configureVideo()) {
        videoRequest.source = &videoFormat;
        Message::View<Stream::VideoObject>::doAdd(&videoRequest, false);
    }
    if (configureAudio()) {
        audioRequest.source = &audioFormat;
        Message::View<Stream::AudioObject>::doAdd(&audioRequest, false);
    }
    return true;
}

// The video format starts as a copy of the composition's video, then takes its size and resize
// mode from the preset's resize filter and its frame rate from the preset or the source. Returns
// false, registering nothing, when the preset makes no video of it.
bool Transcoder::configureVideo()
{
    const Composition::Object* c = composition();
    const Media::Video* current = c ? c->video : nullptr;
    if (!presetProvider->videoExists(current))
        return false;
    videoFormat.width = current->width;
    videoFormat.height = current->height;
    videoFormat.frameRateN = current->frameRateN;
    videoFormat.frameRateD = current->frameRateD;
    videoFormat.aspectX = current->aspectX;
    videoFormat.aspectY = current->aspectY;
    videoFormat.resizeMode = current->resizeMode;
    const Property* stream = presetProvider->presetVideoStream();

    // Without a resize filter or kind, the source size and resize mode stay as copied.
    const Property* resize = child(stream, Filters::CLASS_ID_RESIZE);
    const long long kind = intOf(child(resize, Filters::TAG_RESIZE_KIND), Filters::RESIZE_KIND_NONE);
    if (kind != Filters::RESIZE_KIND_NONE) {
        // frameInfo reads videoFormat, which still holds the source values at this point.
        const Zolvex::Conf::FrameInfo out = presetProvider->frameInfo(&videoFormat);
        const long long given = intOf(child(resize, Filters::TAG_RESIZE_METHOD), Filters::RESIZE_METHOD_LETTERBOX);
        // A method given by the preset counts only for an explicit kind when it is neither fit nor
        // fixed height, and every other case becomes letterbox. Example: an explicit kind with
        // crop keeps crop, while any other kind with crop gives letterbox.
        const long long method = kind == Filters::RESIZE_KIND_EXPLICIT && given != Filters::RESIZE_METHOD_FIT
                && given != Filters::RESIZE_METHOD_FIXED_HEIGHT
            ? given
            : Filters::RESIZE_METHOD_LETTERBOX;
        videoFormat.width = static_cast<int>(out.width);
        videoFormat.height = static_cast<int>(out.height);
        Media::reduceAspect(videoFormat.width, videoFormat.height, videoFormat.aspectX, videoFormat.aspectY);
        // Stretch and crop carry over, and every other method becomes letterbox.
        videoFormat.resizeMode = method == Filters::RESIZE_METHOD_STRETCH ? Media::Video::stretch
            : method == Filters::RESIZE_METHOD_CROP                     ? Media::Video::crop
                                                                        : Media::Video::letterbox;
    }

    boost::rational<long long> rate = presetRate(stream);
    long long n = rate.numerator(), d = rate.denominator();
    // With the keep-original marker the source's rate is used. Example: a preset rate of 60/2
    // leaves reduce as 30/1, while a source rate of 0/0 becomes 0/1.
    if (rate == Filters::MARK_USE_ORIGINAL_FRAMERATE) {
        n = current->frameRateN;
        d = current->frameRateD;
    }
    reduce(n, d);
    videoFormat.frameRateN = static_cast<int>(n);
    videoFormat.frameRateD = static_cast<int>(d);

    // The format is registered, then added to the composition's set of exported videos, which the
    // destructor undoes.
    Message::View<Media::Video>::doAdd(&videoFormat, false);
    auto chain = Message::View<Composition::Object>::change(c);
    chain->videos.insert(&videoFormat);
    return true;
}

// Follows the same pattern for sound. The source's channel layout, sample rate and format are
// copied first because sampleInfo reads audioFormat, then all three are replaced by what the
// preset makes of them.
bool Transcoder::configureAudio()
{
    const Composition::Object* c = composition();
    const Media::Audio* current = c ? c->audio : nullptr;
    if (!presetProvider->audioExists(current))
        return false;
    audioFormat.channelLayout = current->channelLayout;
    audioFormat.sampleRate = current->sampleRate;
    audioFormat.sampleFormat = current->sampleFormat;
    const Zolvex::Conf::SampleInfo info = presetProvider->sampleInfo(&audioFormat);
    audioFormat.sampleRate = info.sampleRate;
    audioFormat.sampleFormat = info.format;
    audioFormat.channelLayout = info.layout;
    Message::View<Media::Audio>::doAdd(&audioFormat, false);
    auto chain = Message::View<Composition::Object>::change(c);
    chain->audios.insert(&audioFormat);
    return true;
}

// A stream is needed only while its request is registered and points to its format, and both hold
// only when configuration succeeded.
bool Transcoder::videoNeeded() const
{
    return Message::View<Stream::VideoObject>::knows(&videoRequest) && videoRequest.source;
}

bool Transcoder::audioNeeded() const
{
    return Message::View<Stream::AudioObject>::knows(&audioRequest) && audioRequest.source;
}

// Posts a user event to the scheduler, which was given tryToStart, instead of starting here, so
// the start runs from the event loop after the current change handling returns.
void Transcoder::schedule()
{
    if (scheduler)
        QCoreApplication::postEvent(scheduler.get(), new QEvent(QEvent::User));
}

// The base handler runs first, then the start attempt is posted.
void Transcoder::changed(const Stream::VideoObject* p, const Stream::VideoObject* old, const Stream::VideoObject* now)
{
    VideoRequests::changed(p, old, now);
    schedule();
}

void Transcoder::changed(const Stream::AudioObject* p, const Stream::AudioObject* old, const Stream::AudioObject* now)
{
    AudioRequests::changed(p, old, now);
    schedule();
}

// Wraps the composed video in a frame-rate filter at the preset's rate, or at the exported
// format's rate when the preset keeps the original, with a zero denominator taken as 1. A rate of
// zero or below leaves the stream unwrapped. Example: a format rate of 30000/1001 gives a filter
// at 30000/1001.
boost::intrusive_ptr<Zolvex::Proc::IStreamVideo>
Transcoder::configureFramerate(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video)
{
    boost::rational<long long> rate = presetRate(presetProvider->presetVideoStream());
    // The composed picture keeps its sources' timing; the file gets the
    // story's own rate as a constant one.
    if (rate == Filters::MARK_USE_ORIGINAL_FRAMERATE)
        rate = boost::rational<long long>(videoFormat.frameRateN, std::max(1, videoFormat.frameRateD));
    if (rate <= 0)
        return video;
    Zolvex::Proc::SettingsFilterFrameRate settings;
    settings.SetFrameRate(rate);
    return Zolvex::Core::CoreManager::Instance().GetFilterFactory()->CreateFilter(video, settings);
}

// Each needed stream must be available and not yet in use, and with neither needed there is
// nothing to start. isUsing is set before the converter is built, so a later change event does not
// begin a second run, even when this one fails to start.
void Transcoder::tryToStart()
{
    if ((videoNeeded() && !videoRequest.isAvailable) || (audioNeeded() && !audioRequest.isAvailable))
        return;
    if ((videoNeeded() && videoRequest.isUsing) || (audioNeeded() && audioRequest.isUsing))
        return;
    if (!videoNeeded() && !audioNeeded())
        return;
    if (videoNeeded()) {
        auto chain = Message::View<Stream::VideoObject>::change(&videoRequest);
        chain->isUsing = true;
    }
    if (audioNeeded()) {
        auto chain = Message::View<Stream::AudioObject>::change(&audioRequest);
        chain->isUsing = true;
    }
    ConversionInputs inputs;
    // Everything that can throw stays in here: this runs from a timer event.
    try {
        inputs.preset = presetProvider->storage->GetPreset(presetProvider->selectedPresetId);
        if (!inputs.preset)
            throw Zolvex::Proc::ProcessingException()
                << Zolvex::Proc::ProcessingError::TagErrorCode(Zolvex::Proc::ProcessingError::ERROR_INVALID_PRESET);
        if (videoNeeded()) {
            inputs.video = configureFramerate(videoRequest.impl);
            Property codec = (*presetProvider->presetVideoStream())[Zolvex::Conf::IPreset::KEY_FILTER_VIDEO_CODEC];
            const Property* mode = child(&codec, Tags::TAG_BITRATE_MODE);
            // Automatic constant bitrate becomes constant bitrate at the rate the preset provider
            // works out for this format.
            if (mode && mode->HasValue() && mode->GetString() == Tags::TAG_BITRATE_MODE_CBR_AUTO) {
                codec[Tags::TAG_BITRATE_MODE] = Tags::TAG_BITRATE_MODE_CBR;
                codec[Tags::TAG_BITRATE] = presetProvider->bitrate(videoRequest.source).second;
            }
            inputs.videoCodec = codec;
        }
        if (audioNeeded()) {
            inputs.audio = audioRequest.impl;
            Property codec = (*presetProvider->presetAudioStream())[Zolvex::Conf::IPreset::KEY_FILTER_AUDIO_CODEC];
            const Property* mode = child(&codec, Tags::TAG_BITRATE_MODE);
            if (mode && mode->HasValue() && mode->GetString() == Tags::TAG_BITRATE_MODE_CBR_AUTO) {
                codec[Tags::TAG_BITRATE_MODE] = Tags::TAG_BITRATE_MODE_CBR;
                codec[Tags::TAG_BITRATE] = presetProvider->bitrate(audioRequest.source).second;
            }
            inputs.audioCodec = codec;
        }
        // A needed stream with no implementation at this point is reported as an unknown
        // processing error instead of starting without it.
        if ((videoNeeded() && !inputs.video) || (audioNeeded() && !inputs.audio))
            throw Zolvex::Proc::ProcessingException()
                << Zolvex::Proc::ProcessingError::TagErrorCode(Zolvex::Proc::ProcessingError::ERROR_UNKNOWN);
        // The converter is kept so stop() and the destructor can end it, and this object receives
        // its events.
        converter = startConversion(inputs, outputPath, this);
    } catch (...) {
        fail(boost::current_exception());
    }
}

// Turns any caught exception into a processing error and its message. failed is emitted before
// stopped, so a receiver such as the export dialog records the error before it closes on stopped.
void Transcoder::fail(boost::exception_ptr error)
{
    const Zolvex::Proc::ProcessingError e = Zolvex::Proc::ProcessingError::MakeProcessingErrorFromException(error);
    emit failed(describeTranscodingError(e));
    emit stopped();
}

// Does nothing before a converter has been started.
void Transcoder::stop()
{
    if (!converter)
        return;
    converter->RequestStop();
    converter->Stop();
}

void Transcoder::OnException(Zolvex::Proc::IConverter&, boost::exception_ptr error)
{
    fail(error);
}

// Only the percentage and the remaining time are passed on, and position and elapsed time are
// ignored.
void Transcoder::OnProgress(Zolvex::Proc::IConverter&, int percent, long long, int, int remaining)
{
    emit progressChanged(percent, remaining);
}

void Transcoder::OnStart(Zolvex::Proc::IConverter&)
{
    emit started();
}

// Pausing and resuming need no signal.
void Transcoder::OnPause(Zolvex::Proc::IConverter&) {}

void Transcoder::OnResume(Zolvex::Proc::IConverter&) {}

// Relayed as stopped, the same signal fail emits after failed.
void Transcoder::OnStop(Zolvex::Proc::IConverter&)
{
    emit stopped();
}

} // namespace Export

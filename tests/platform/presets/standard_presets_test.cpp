// The standard preset files: every preset loads, is tagged and ordered, and a
// short synthetic clip encodes with it through plain FFmpeg calls and probes
// back with the preset's container and codecs.
#include "../../support/listening_socket.h"

#include <Zolvex/ClientAPI/MediaSourceInfo>
#include <Zolvex/ClientAPI/PresetStorage>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cmath>
#include <fstream>
#include <set>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

using namespace Zolvex::ClientAPI;
using namespace Zolvex::Conf;
using Zolvex::Core::Property;
namespace fs = boost::filesystem;

namespace Zolvex {
namespace Conf {
// Test names show the preset, not its address.
void PrintTo(const IPresetConstPtr& preset, std::ostream* os)
{
    *os << preset->GetId();
}
} // namespace Conf
} // namespace Zolvex

namespace {

// The synthetic source: 160x90 YUV420P at 10 frames a second and 16-bit stereo at 48000 Hz, for 2
// seconds; a preset that keeps the original frame rate therefore encodes 20 frames.
const int kSourceWidth = 160;
const int kSourceHeight = 90;
const int kSourceFps = 10;
const int kSourceRate = 48000;
const int kSeconds = 2;

// A preset file and the order file that goes with it, both named relative to ZV_PRESETS_DIR.
struct FileSet
{
    const char* presets;
    const char* order;
};
const FileSet kFileSets[] = {
    {"Presets-utf8-pindrel.json", "PresetsOrder-utf8-pindrel.json"},
    {"Presets-utf8.json", "PresetsOrder-utf8.json"},
};

// Errors thrown while loading reach the caller; DistinctPresets catches them, while
// LoadTaggedAndOrdered lets them fail the test.
PresetStoragePtr Load(const FileSet& files)
{
    PresetStoragePtr storage = PresetStorage::Create();
    storage->LoadPresets(std::string(ZV_PRESETS_DIR "/") + files.presets, "");
    storage->SetPresetOrderer(PresetOrderer::Create(std::string(ZV_PRESETS_DIR "/") + files.order));
    return storage;
}

// Null when the child is absent, since FindChild then returns end().
const Property* Child(const Property& p, const std::string& name)
{
    const auto it = p.FindChild(name);
    return it == p.end() ? nullptr : &*it;
}

std::string Text(const Property& p, const std::string& name)
{
    // Text and Int give empty text or the fallback when the child is absent, so optional preset
    // fields need no checks.
    const Property* c = Child(p, name);
    return c ? c->GetString() : std::string();
}

long long Int(const Property& p, const std::string& name, long long fallback)
{
    const Property* c = Child(p, name);
    return c ? c->GetInt64() : fallback;
}

std::string AvError(int code)
{
    // AV_ERROR_MAX_STRING_SIZE is the buffer size FFmpeg provides for av_strerror messages.
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}

// ASSERT_GE returns from the enclosing void function on failure, so each helper using AV_OK must
// be void, and its caller must check HasFatalFailure afterwards to stop.
#define AV_OK(call)                                                                                 \
    do {                                                                                            \
        const int rc_ = (call);                                                                     \
        ASSERT_GE(rc_, 0) << #call << ": " << AvError(rc_);                                         \
    } while (0)

// What the probe must find for one preset stream.
struct Expected
{
    // width and height are set only for video and sampleRate only for audio; the unused ones stay
    // 0.
    std::string type;
    std::string codecId;
    int width = 0, height = 0, sampleRate = 0;
};

// One encoder writing one output stream.
struct Output
{
    // Owns every FFmpeg object of one output stream; the destructor frees each, and the FIFO is
    // freed only when it was made.
    AVCodecContext* ctx = nullptr;
    AVStream* stream = nullptr;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    // For video, the total number of frames to encode; for audio, the number of samples in each
    // frame handed to the encoder.
    int frameSize = 0;
    // The next pts in the encoder's time base: a frame count for video, a sample count for audio.
    long long nextPts = 0;

    ~Output()
    {
        avcodec_free_context(&ctx);
        sws_freeContext(sws);
        swr_free(&swr);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_frame_free(&frame);
    }
};

class Encoding
{
public:
    ~Encoding()
    {
        // The outputs, and with them the encoder contexts, are freed before the format context
        // whose streams they write; the I/O context is closed only when avio_open ran.
        outputs.clear();
        if (context) {
            if (context->pb)
                avio_closep(&context->pb);
            avformat_free_context(context);
        }
        av_packet_free(&packet);
    }

    void Send(Output& out, AVFrame* frame)
    {
        // A null frame flushes the encoder.
        AV_OK(avcodec_send_frame(out.ctx, frame));
        while (true) {
            const int rc = avcodec_receive_packet(out.ctx, packet);
            // EAGAIN means the encoder wants more input and EOF means it is fully flushed; either
            // way every available packet has been written.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return;
            AV_OK(rc);
            // Packets come in the codec's time base; the muxer may replace the stream's time base
            // in avformat_write_header, so each one is rescaled to whatever the stream holds now.
            av_packet_rescale_ts(packet, out.ctx->time_base, out.stream->time_base);
            packet->stream_index = out.stream->index;
            AV_OK(av_interleaved_write_frame(context, packet));
        }
    }

    AVFormatContext* context = nullptr;
    // One packet is reused for all outputs; av_interleaved_write_frame takes over its data and
    // leaves it blank for the next avcodec_receive_packet.
    AVPacket* packet = av_packet_alloc();
    std::vector<std::unique_ptr<Output> > outputs;
};

void OpenEncoder(const Property& codecNode, AVCodecContext* ctx, const AVCodec* codec, AVFormatContext* format)
{
    // The bitrate is applied only in CBR or VBR mode; any other mode leaves the encoder's default.
    const std::string mode = Text(codecNode, CodecTags::TAG_BITRATE_MODE);
    if (mode == CodecTags::TAG_BITRATE_MODE_CBR || mode == CodecTags::TAG_BITRATE_MODE_VBR)
        ctx->bit_rate = Int(codecNode, CodecTags::TAG_BITRATE, 0);
    // Containers that keep codec headers apart from the packets need the encoder to put them in
    // extradata.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (const Property* o = Child(codecNode, CodecTags::TAG_CODEC_OPTIONS_ENCODE))
        for (const Property& option : *o)
            av_dict_set(&options, option.GetName().c_str(), option.GetString().c_str(), 0);
    // avcodec_open2 removes each option it consumed from the dictionary, so whatever is left was
    // not recognised by the encoder.
    const int rc = avcodec_open2(ctx, codec, &options);
    const int unused = av_dict_count(options);
    av_dict_free(&options);
    // Asserting only after av_dict_free keeps a failing open from leaking the dictionary.
    ASSERT_GE(rc, 0) << codec->name << ": " << AvError(rc);
    EXPECT_EQ(0, unused) << codec->name << " ignored options";
}

void AddVideo(Encoding& enc, const Property& stream, Expected& expected)
{
    // The codec id maps to an FFmpeg encoder name, for example h264 to libx264.
    const Property& codecNode = *Child(stream, IPreset::KEY_FILTER_VIDEO_CODEC);
    const std::string encoderName = GetEncoderNameForCodec(Text(codecNode, CodecTags::TAG_CODEC_ID));
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName.c_str());
    ASSERT_NE(nullptr, codec) << encoderName;
    const Property* resize = Child(stream, FilterTags::CLASS_ID_RESIZE);
    ASSERT_NE(nullptr, resize);
    // The preset's resize rule is applied to the 160x90 source.
    const FrameSize size = GetOutputFrameSize(*resize, kSourceWidth, kSourceHeight);
    const Property* rateNode = Child(stream, FilterTags::CLASS_ID_FRAMERATE);
    ASSERT_NE(nullptr, rateNode);
    Property::Rational fps = rateNode->FindChild(CodecTags::TAG_FPS)->GetRational();
    // The marker value means keep the source rate, here 10 frames a second.
    if (fps == FilterTags::MARK_USE_ORIGINAL_FRAMERATE)
        fps = Property::Rational(kSourceFps, 1);

    auto out = std::make_unique<Output>();
    out->ctx = avcodec_alloc_context3(codec);
    out->ctx->width = size.width;
    out->ctx->height = size.height;
    // The time base is the inverse of the frame rate, one tick per frame; 30000/1001 fps gives
    // 1001/30000.
    out->ctx->time_base = AVRational{int(fps.denominator()), int(fps.numerator())};
    out->ctx->framerate = AVRational{int(fps.numerator()), int(fps.denominator())};
    // The encoder's first listed pixel format, or YUV420P when it lists none.
    out->ctx->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    OpenEncoder(codecNode, out->ctx, codec, enc.context);
    // OpenEncoder's asserts return only from OpenEncoder, so the failure has to be checked here to
    // stop.
    if (::testing::Test::HasFatalFailure())
        return;
    // The stream is created after the encoder is opened, so the parameters copied into it include
    // the opened encoder's extradata.
    out->stream = avformat_new_stream(enc.context, nullptr);
    AV_OK(avcodec_parameters_from_context(out->stream->codecpar, out->ctx));
    out->stream->time_base = out->ctx->time_base;
    // Converts each 160x90 YUV420P source picture to the encoder's size and pixel format.
    out->sws = sws_getContext(kSourceWidth, kSourceHeight, AV_PIX_FMT_YUV420P, size.width, size.height,
                              out->ctx->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, out->sws);
    out->frame = av_frame_alloc();
    out->frame->format = out->ctx->pix_fmt;
    out->frame->width = size.width;
    out->frame->height = size.height;
    AV_OK(av_frame_get_buffer(out->frame, 0));
    // Two seconds at the preset's rate, rounded: 10 fps gives 20 frames, 30000/1001 gives 60.
    out->frameSize = int(std::lround(double(kSeconds) * fps.numerator() / fps.denominator()));
    expected.width = size.width;
    expected.height = size.height;
    enc.outputs.push_back(std::move(out));
}

void AddAudio(Encoding& enc, const Property& stream, Expected& expected)
{
    const Property& codecNode = *Child(stream, IPreset::KEY_FILTER_AUDIO_CODEC);
    const std::string encoderName = GetEncoderNameForCodec(Text(codecNode, CodecTags::TAG_CODEC_ID));
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName.c_str());
    ASSERT_NE(nullptr, codec) << encoderName;
    const Property* filter = Child(stream, FilterTags::CLASS_ID_FILTER_RESAMPLE);
    ASSERT_NE(nullptr, filter);
    const Property& resample = *Child(*filter, FilterTags::CLASS_ID_RESAMPLE);
    // An absent rate or -1 keeps the 48000 Hz source rate; the mono layout gives 1 channel and any
    // other layout gives 2.
    long long rate = Int(resample, CodecTags::TAG_SAMPLE_RATE, -1);
    if (rate == -1)
        rate = kSourceRate;
    const int channels = Text(resample, CodecTags::TAG_LAYOUT) == CodecTags::TAG_CH_LAYOUT_MONO ? 1 : 2;

    auto out = std::make_unique<Output>();
    out->ctx = avcodec_alloc_context3(codec);
    out->ctx->sample_rate = int(rate);
    // A time base of one over the rate makes pts count samples.
    out->ctx->time_base = AVRational{1, int(rate)};
    out->ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&out->ctx->ch_layout, channels);
    OpenEncoder(codecNode, out->ctx, codec, enc.context);
    if (::testing::Test::HasFatalFailure())
        return;
    out->stream = avformat_new_stream(enc.context, nullptr);
    AV_OK(avcodec_parameters_from_context(out->stream->codecpar, out->ctx));
    out->stream->time_base = out->ctx->time_base;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Converts the source's interleaved 16-bit stereo at 48000 Hz into the encoder's layout,
    // sample format and rate.
    AV_OK(swr_alloc_set_opts2(&out->swr, &out->ctx->ch_layout, out->ctx->sample_fmt, int(rate), &stereo,
                              AV_SAMPLE_FMT_S16, kSourceRate, 0, nullptr));
    AV_OK(swr_init(out->swr));
    // The FIFO gathers converted samples so they can be cut into frames of the encoder's size;
    // 4096 is only the starting capacity, since writes grow it.
    out->fifo = av_audio_fifo_alloc(out->ctx->sample_fmt, channels, 4096);
    const bool variable = codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    // An encoder with a fixed frame_size gets exactly that many samples per frame; one with a
    // variable or unset frame size gets 1024.
    out->frameSize = out->ctx->frame_size > 0 && !variable ? out->ctx->frame_size : 1024;
    expected.sampleRate = int(rate);
    enc.outputs.push_back(std::move(out));
}

// Every frame is a gradient shifted by its index: luma x+y+8i wraps through the uint8 cast, and
// the half-size chroma planes shift with i too, so consecutive frames differ.
void EncodeVideo(Encoding& enc, Output& out)
{
    AVFrame* source = av_frame_alloc();
    source->format = AV_PIX_FMT_YUV420P;
    source->width = kSourceWidth;
    source->height = kSourceHeight;
    ASSERT_GE(av_frame_get_buffer(source, 0), 0);
    for (int i = 0; i < out.frameSize; ++i) {
        for (int y = 0; y < kSourceHeight; ++y)
            for (int x = 0; x < kSourceWidth; ++x)
                source->data[0][y * source->linesize[0] + x] = static_cast<uint8_t>(x + y + 8 * i);
        for (int y = 0; y < kSourceHeight / 2; ++y)
            for (int x = 0; x < kSourceWidth / 2; ++x) {
                source->data[1][y * source->linesize[1] + x] = static_cast<uint8_t>(128 + x - i);
                source->data[2][y * source->linesize[2] + x] = static_cast<uint8_t>(64 + y + i);
            }
        // The encoder may still hold a reference to the last frame's buffers; making the frame
        // writable gives it fresh ones before sws_scale writes again.
        ASSERT_GE(av_frame_make_writable(out.frame), 0);
        sws_scale(out.sws, source->data, source->linesize, 0, kSourceHeight, out.frame->data, out.frame->linesize);
        out.frame->pts = out.nextPts++;
        enc.Send(out, out.frame);
        if (::testing::Test::HasFatalFailure())
            break;
    }
    av_frame_free(&source);
    if (!::testing::Test::HasFatalFailure())
        enc.Send(out, nullptr);
}

void PushAudioFrames(Encoding& enc, Output& out, bool last)
{
    // A full frame is sent whenever one is buffered; with last set, the remainder goes out as
    // well.
    while (av_audio_fifo_size(out.fifo) >= out.frameSize || (last && av_audio_fifo_size(out.fifo) > 0)) {
        int n = std::min(out.frameSize, av_audio_fifo_size(out.fifo));
        const bool small = n < out.frameSize;
        // A short frame is sent only to encoders that accept a small last frame or variable frame
        // sizes.
        if (small && !(out.ctx->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)))
            break; // the encoder cannot take a short frame; the tail is dropped
        AVFrame* frame = av_frame_alloc();
        frame->nb_samples = n;
        frame->format = out.ctx->sample_fmt;
        frame->sample_rate = out.ctx->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &out.ctx->ch_layout);
        ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
        // The FIFO uses the encoder's sample format, so planar and interleaved samples both read
        // straight into the frame's planes.
        av_audio_fifo_read(out.fifo, reinterpret_cast<void**>(frame->data), n);
        frame->pts = out.nextPts;
        out.nextPts += n;
        enc.Send(out, frame);
        av_frame_free(&frame);
        // A short frame empties the FIFO and is the final one, so nothing is left to loop for.
        if (::testing::Test::HasFatalFailure() || small)
            return;
    }
}

void EncodeAudio(Encoding& enc, Output& out)
{
    // Chunks of 1024 samples of a 440 Hz tone at amplitude 8000, with the right channel inverted;
    // the loop tests t only between chunks, so 96000 source samples become 94 chunks, or 96256
    // samples.
    const int chunk = 1024;
    std::vector<int16_t> samples(chunk * 2);
    long long t = 0;
    uint8_t** converted = nullptr;
    int convertedCapacity = 0;
    while (t < kSeconds * kSourceRate) {
        for (int i = 0; i < chunk; ++i, ++t) {
            const int16_t v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * t / kSourceRate));
            samples[2 * i] = v;
            samples[2 * i + 1] = static_cast<int16_t>(-v);
        }
        // An upper bound on the output for one chunk, counting what the resampler still buffers;
        // the buffer is reallocated only when that bound grows.
        const int capacity = swr_get_out_samples(out.swr, chunk);
        if (capacity > convertedCapacity) {
            // The array and its single sample block are two allocations, the block reached through
            // converted[0], so both are freed.
            if (converted)
                av_freep(&converted[0]);
            av_freep(&converted);
            ASSERT_GE(av_samples_alloc_array_and_samples(&converted, nullptr, out.ctx->ch_layout.nb_channels, capacity,
                                                         out.ctx->sample_fmt, 0),
                      0);
            convertedCapacity = capacity;
        }
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples.data())};
        // The resampler may return fewer samples than the capacity and keep the rest for later
        // calls.
        const int got = swr_convert(out.swr, converted, capacity, in, chunk);
        ASSERT_GE(got, 0);
        av_audio_fifo_write(out.fifo, reinterpret_cast<void**>(converted), got);
        PushAudioFrames(enc, out, false);
        if (::testing::Test::HasFatalFailure())
            break;
    }
    if (converted)
        av_freep(&converted[0]);
    av_freep(&converted);
    if (::testing::Test::HasFatalFailure())
        return;
    // With last set, the samples still buffered are pushed out before the flush.
    PushAudioFrames(enc, out, true);
    enc.Send(out, nullptr);
}

// Encodes the synthetic clip with the preset into `file` and says what the
// probe must find.
void Convert(const IPreset& preset, const fs::path& file, std::vector<Expected>& expected)
{
    // The order matters: the muxer context first, then one encoder and stream per preset stream so
    // stream indexes match expected, then the file and header, then each output encoded in full
    // one after another, then the trailer.
    Encoding enc;
    const std::string muxer = GetMuxerNameForContainer(preset.GetContainer());
    // An empty muxer name means the container is missing from the table.
    ASSERT_FALSE(muxer.empty()) << preset.GetContainer();
    AV_OK(avformat_alloc_output_context2(&enc.context, nullptr, muxer.c_str(), file.string().c_str()));
    for (std::size_t i = 0; i < preset.GetStreamCount(); ++i) {
        const Property& stream = preset.GetStreamAt(i);
        Expected e;
        e.type = preset.GetStreamType(i);
        if (e.type == IPreset::STREAM_TYPE_VIDEO) {
            e.codecId = Text(*Child(stream, IPreset::KEY_FILTER_VIDEO_CODEC), CodecTags::TAG_CODEC_ID);
            AddVideo(enc, stream, e);
        } else {
            // Any stream that is not video must be audio.
            ASSERT_EQ(IPreset::STREAM_TYPE_AUDIO, e.type);
            e.codecId = Text(*Child(stream, IPreset::KEY_FILTER_AUDIO_CODEC), CodecTags::TAG_CODEC_ID);
            AddAudio(enc, stream, e);
        }
        // Add helpers stop only themselves on a failed assert; expected gets an entry only for a
        // stream that was added.
        if (::testing::Test::HasFatalFailure())
            return;
        expected.push_back(e);
    }
    // The file is opened only once every encoder and stream is set up.
    AV_OK(avio_open(&enc.context->pb, file.string().c_str(), AVIO_FLAG_WRITE));
    AV_OK(avformat_write_header(enc.context, nullptr));
    for (auto& out : enc.outputs) {
        if (out->ctx->codec_type == AVMEDIA_TYPE_VIDEO)
            EncodeVideo(enc, *out);
        else
            EncodeAudio(enc, *out);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // The interleaving writer buffers packets, so encoding the outputs one after another still
    // gives an interleaved file, completed by the trailer.
    AV_OK(av_write_trailer(enc.context));
}

// Encoders tell their statistics at INFO; only errors belong in the test log.
const int kQuietFFmpeg = (av_log_set_level(AV_LOG_ERROR), 0);

// Every distinct preset of both files, for the encode test.
std::vector<IPresetConstPtr> DistinctPresets()
{
    // A preset counts as already seen only when both its format and its id match, so the same
    // preset in both files is encoded once.
    std::vector<IPresetConstPtr> presets;
    // This runs while the parameterised tests are registered, so an exception must not escape; a
    // failing file just contributes fewer presets.
    try {
        for (const FileSet& files : kFileSets)
        for (const auto& preset : Load(files)->GetPresets()) {
            bool seen = false;
            for (const auto& p : presets)
                seen = seen || (p->GetFormat() == preset->GetFormat() && p->GetId() == preset->GetId());
            if (!seen)
                presets.push_back(preset);
        }
    } catch (const std::exception&) {
        // LoadTaggedAndOrdered reports the broken file.
    }
    return presets;
}

} // namespace

TEST(StandardPresets, LoadTaggedAndOrdered)
{
    // For each file: 16 presets, listed in exactly the order file's order, with the storage's tags
    // in the order file's tag order.
    for (const FileSet& files : kFileSets) {
        SCOPED_TRACE(files.presets);
        PresetStoragePtr storage = Load(files);
        const PresetList presets = storage->GetPresets();
        EXPECT_EQ(16u, presets.size());
        // A second orderer read from the same file supplies the expected orders.
        const PresetOrdererPtr order = PresetOrderer::Create(std::string(ZV_PRESETS_DIR "/") + files.order);
        std::vector<std::string> ids;
        for (const auto& preset : presets)
            ids.push_back(preset->GetId());
        EXPECT_EQ(order->GetPresetOrder(), ids) << "every preset is placed by the order file";
        EXPECT_EQ(order->GetTagOrder(), storage->GetTags()) << "every tag is placed by the order file";
        std::set<std::string> containers;
        for (const auto& preset : presets) {
            SCOPED_TRACE(preset->GetId());
            EXPECT_FALSE(preset->GetTags().empty());
            EXPECT_NE(preset->GetName(), preset->GetId());
            EXPECT_FALSE(preset->CheckKey(IPreset::KEY_USER_PRESET));
            for (const std::string& tag : preset->GetTags()) {
                // A tag whose localized name equals the tag itself has no display name.
                EXPECT_NE(tag, storage->LocalizedName(tag)) << "tag without a display name";
                // rfind with position 0 tests for a prefix: each tag must start with the format or
                // the device prefix.
                EXPECT_TRUE(tag.rfind(IPreset::FORMAT_TAG_PREFIX, 0) == 0 || tag.rfind(IPreset::DEVICE_TAG_PREFIX, 0) == 0);
            }
            EXPECT_GT(preset->GetStreamCount(), 0u);
            containers.insert(preset->GetContainer());
        }
        // The container set is compared whole, so a missing or extra container fails.
        EXPECT_EQ((std::set<std::string>{"mp4", "mkv", "webm", "mov", "avi", "gif", "mp3", "m4a", "flac", "ogg", "wav"}),
                  containers);
        PresetList devices;
        for (const char* tag : {"device:Phone", "device:Tablet", "device:TV", "device:Devices"}) {
            PresetList some;
            storage->GetPresetsByTag(tag, some);
            devices.insert(devices.end(), some.begin(), some.end());
        }
        // The lists of the four device tags are concatenated, so a preset under two of these tags
        // counts twice.
        EXPECT_EQ(3u, devices.size());
    }
}

class StandardPresetEncode : public ::testing::TestWithParam<IPresetConstPtr>
{
protected:
    void SetUp() override
    {
        // unique_path turns each % into a random hex digit, so every test gets its own directory,
        // which TearDown removes with its contents.
        dir = fs::temp_directory_path() / fs::unique_path("zv-preset-encode-%%%%%%%%");
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(StandardPresetEncode, ClipEncodesAndProbesBack)
{
    const IPreset& preset = *GetParam();
    // The file takes the preset's default extension.
    const fs::path file = dir / ("clip." + preset.GetDefaultFileExtension());
    std::vector<Expected> expected;
    Convert(preset, file, expected);
    if (::testing::Test::HasFatalFailure())
        return;

    const MediaSourceInfoPtr info = MediaSourceInfo::Create(file.string(), Property(""));
    EXPECT_EQ(preset.GetContainer(), info->GetFormat()[IFormatFile::TAG_CONTAINER].GetString());
    // Asserted so the loop below never indexes past the probe's stream list.
    ASSERT_EQ(expected.size(), info->GetStreamDescriptions().size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Property& d = info->GetStreamDescriptions()[i];
        EXPECT_EQ(expected[i].type, d[IPreset::KEY_TYPE_ID].GetString());
        EXPECT_EQ(expected[i].codecId, d[CodecTags::TAG_CODEC_ID].GetString());
        if (expected[i].type == IPreset::STREAM_TYPE_VIDEO) {
            // The probe reports media type 1 for a video stream and 2 for an audio stream.
            EXPECT_EQ(1, info->GetStreamMediaType(i));
            EXPECT_EQ(expected[i].width, d[CodecTags::TAG_WIDTH].GetInt64());
            EXPECT_EQ(expected[i].height, d[CodecTags::TAG_HEIGHT].GetInt64());
        } else {
            EXPECT_EQ(2, info->GetStreamMediaType(i));
            EXPECT_EQ(expected[i].sampleRate, d[CodecTags::TAG_SAMPLE_RATE].GetInt64());
        }
    }
    EXPECT_GT(info->GetFormat()["duration"].GetInt64(), 1000000);
}

INSTANTIATE_TEST_SUITE_P(Presets, StandardPresetEncode, ::testing::ValuesIn(DistinctPresets()),
                         [](const ::testing::TestParamInfo<IPresetConstPtr>& info) {
                             // The index keeps names unique, since presets with the same id and
                             // different formats are both kept.
                             return info.param->GetId() + "_" + std::to_string(info.index);
                         });

// A recording is Matroska under its own extension; its probe tells what a
// stream copy needs.
TEST_F(StandardPresetEncode, RecordingProbesAsMatroska)
{
    // The muxer is chosen from the preset's container, so the .zrec file is written as Matroska
    // whatever its extension, and the probe must recognise it by its content.
    const IPresetConstPtr mkv = Load(kFileSets[0])->GetPreset("mkv_h264_source");
    ASSERT_TRUE(mkv);
    const fs::path file = dir / "video_1.zrec";
    std::vector<Expected> expected;
    Convert(*mkv, file, expected);
    if (HasFatalFailure())
        return;
    const MediaSourceInfoPtr info = MediaSourceInfo::Create(file.string(), Property(""));
    EXPECT_EQ("mkv", info->GetFormat()[IFormatFile::TAG_CONTAINER].GetString());
    EXPECT_EQ("matroska,webm", info->GetFormat()["demuxer"].GetString());
    ASSERT_EQ(2u, info->GetStreamDescriptions().size());
    const Property& video = info->GetStreamDescriptions()[0];
    // The frame rate expected back is the source's 10 fps.
    EXPECT_EQ(Property::Rational(kSourceFps, 1), video[CodecTags::TAG_FPS].GetRational());
    EXPECT_TRUE(video.HasChild(CodecTags::TAG_BITRATE_MODE));
    EXPECT_TRUE(video.HasChild(CodecTags::TAG_BITRATE));
    EXPECT_TRUE(video[CodecTags::TAG_CODEC_OPTIONS_ENCODE].IsNode());
    const Property& audio = info->GetStreamDescriptions()[1];
    EXPECT_EQ(2, audio[CodecTags::TAG_CHANNELS].GetInt64());
    EXPECT_EQ(CodecTags::TAG_CH_LAYOUT_STEREO, audio[CodecTags::TAG_LAYOUT].GetString());
    EXPECT_EQ("fltp", audio[CodecTags::TAG_SAMPLE_FORMAT].GetString());
    // Only streams 0 and 1 exist; index 2 must throw.
    EXPECT_THROW(info->GetStreamMediaType(2), std::out_of_range);
}

TEST(MediaSourceInfo, UnreadableFileThrows)
{
    const fs::path file = fs::temp_directory_path() / fs::unique_path("zv-not-media-%%%%%%%%.mp4");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Create reads it.
    std::ofstream(file.string()) << "not a movie";
    EXPECT_THROW(MediaSourceInfo::Create(file.string(), Property("")), Zolvex::Core::IOException);
    fs::remove(file);
    // Once the file is removed, a missing file must throw the same exception.
    EXPECT_THROW(MediaSourceInfo::Create(file.string(), Property("")), Zolvex::Core::IOException);
}

// The converter probes its sources here: an address is no file, and is
// not fetched.
TEST(MediaSourceInfo, AnAddressIsNotFetched)
{
    ListeningSocket server;
    ASSERT_TRUE(server.ok());
    // Create must throw for an http address of the local listener, and the listener must have had
    // no connection, so the address was never opened.
    EXPECT_THROW(MediaSourceInfo::Create(server.url("http", "/x.mp4"), Property("")), Zolvex::Core::IOException);
    EXPECT_EQ(0, server.connections());
}

// What a trimmed recording becomes in every shipped format: the span
// between the handles, to a picture or a block of sound, at the picture
// size the preset promises.
#include "Converter/ConversionController.h"
#include "conversion_clips.h"

#include <Zolvex/Conf/Preset>
#include <Zolvex/Conf/PresetTags>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>
#include "../../support/qt_checks.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace Zolvex;
using ConversionClips::Presets;
using Zolvex::Pindrel::ConversionController;

namespace {

// 640 x 400, 3 s, a key frame every 25 pictures at 30 fps: the left handle
// lies between two key frames.
const int kWidth = 640, kHeight = 400;
// In microseconds, this is 1.0 s to 2.5 s, a span of 1500000. With key frames every 25 pictures at
// 30 fps, they fall at 0, about 0.833 s and about 1.667 s, so the 1 s handle falls between two of
// them.
const long long kBegin = 1000000, kEnd = 2500000;

// Made once per clip folder, with sound, at the test's own picture size.
std::string Recording()
{
    const std::string path = QDir(ConversionClips::Folder().path()).filePath("wide.mkv").toStdString();
    if (!QFile::exists(QString::fromStdString(path)))
        TranscodingClips::MakeRecording(path, 3.0, true, true, kWidth, kHeight);
    return path;
}

struct SavedStream
{
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    int width = 0, height = 0;
    long long startUs = 0, endUs = 0;
    long long unitUs = 0; // a picture's or a sound block's length
};

// How long each stream lasts as it is presented: pictures from the first
// one's time to the last one's end, sound by the samples its decoder gives
// (without what the file marks as the encoder's priming or padding).
std::vector<SavedStream> ReadSaved(const std::string& path)
{
    // If the file cannot be opened, the result is empty.
    std::vector<SavedStream> r;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return r;
    // Decoders are set up only for sound streams; video is timed from its packets' timestamps.
    std::vector<AVCodecContext*> decoders(ctx->nb_streams, nullptr);
    std::vector<long long> samples(ctx->nb_streams, 0);
    std::vector<bool> seen(ctx->nb_streams, false);
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const AVCodecParameters* par = ctx->streams[i]->codecpar;
            SavedStream s;
            s.type = par->codec_type;
            s.width = par->width;
            s.height = par->height;
            r.push_back(s);
            const AVCodec* codec = avcodec_find_decoder(par->codec_id);
            if (s.type != AVMEDIA_TYPE_AUDIO || !codec)
                continue;
            decoders[i] = avcodec_alloc_context3(codec);
            // If setup fails, the context is freed and left null. That stream then counts no
            // samples, and its endUs stays 0.
            if (avcodec_parameters_to_context(decoders[i], par) < 0 || avcodec_open2(decoders[i], codec, nullptr) < 0)
                avcodec_free_context(&decoders[i]);
        }
        AVPacket* p = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        // Adds up the samples of every frame the decoder gives and keeps the longest frame as
        // unitUs. For example, 1024 samples at 48000 Hz give 21333 us.
        auto drain = [&](unsigned i) {
            while (avcodec_receive_frame(decoders[i], f) >= 0) {
                samples[i] += f->nb_samples;
                r[i].unitUs = std::max<long long>(r[i].unitUs, av_rescale(f->nb_samples, 1000000, f->sample_rate));
                av_frame_unref(f);
            }
        };
        const AVRational us{1, 1000000};
        // On the last pass av_read_frame has failed, so every sound decoder is sent a null packet
        // to flush the frames it still holds.
        for (bool more = true; more;) {
            more = av_read_frame(ctx, p) >= 0;
            for (unsigned i = 0; i < ctx->nb_streams; ++i) {
                if (decoders[i] && (!more || static_cast<unsigned>(p->stream_index) == i)) {
                    avcodec_send_packet(decoders[i], more ? p : nullptr);
                    drain(i);
                }
            }
            if (!more)
                break;
            const AVStream* st = ctx->streams[p->stream_index];
            SavedStream& s = r[p->stream_index];
            if (s.type == AVMEDIA_TYPE_VIDEO && p->pts != AV_NOPTS_VALUE) {
                // Negative timestamps count as 0. The minimum is kept because presentation times
                // are not in read order when frames are reordered.
                const long long start = std::max<long long>(0, av_rescale_q(p->pts, st->time_base, us));
                s.startUs = seen[p->stream_index] ? std::min(s.startUs, start) : start;
                s.endUs = std::max<long long>(s.endUs, av_rescale_q(p->pts + p->duration, st->time_base, us));
                s.unitUs = std::max<long long>(s.unitUs, av_rescale_q(p->duration, st->time_base, us));
                seen[p->stream_index] = true;
            }
            av_packet_unref(p);
        }
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            if (decoders[i]) {
                // Sound ends at its total sample count over its rate, for example 72000 samples at
                // 48000 Hz give 1500000 us. Its startUs stays 0.
                r[i].endUs = av_rescale(samples[i], 1000000, decoders[i]->sample_rate);
                avcodec_free_context(&decoders[i]);
            }
        av_frame_free(&f);
        av_packet_free(&p);
    }
    avformat_close_input(&ctx);
    return r;
}

struct LengthCase
{
    std::string name;
    std::string presetId; // empty: the lossless save
    bool superSpeed;
    // The sound encoder's priming where the container has no way to mark
    // it (MP3 in AVI, AAC in Matroska): silence before the sound.
    long long soundPrimingUs = 0;
};

// Converts a sample count to microseconds at 48000 Hz: 1105 samples give 23020 us for avi, and
// 1024 give 21333 us for mkv. Every other container gets 0.
long long UnmarkedPrimingUs(const Conf::IPresetConstPtr& preset)
{
    const long long samples = preset->GetContainer() == "avi" ? 1105 : preset->GetContainer() == "mkv" ? 1024 : 0;
    return samples * 1000000 / 48000;
}

// gtest prints a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds one case per preset in the store, converted without SuperSpeed, then adds the three copy
// cases. The copy cases use the default priming of 0.
std::vector<LengthCase> Cases()
{
    std::vector<LengthCase> cases;
    for (const Conf::IPresetConstPtr& p : Presets().GetPresets())
        cases.push_back({p->GetId(), p->GetId(), false, UnmarkedPrimingUs(p)});
    // Stream copies: SuperSpeed and the lossless save.
    cases.push_back({"mp4_h264_source_superspeed", "mp4_h264_source", true});
    cases.push_back({"mkv_h264_source_superspeed", "mkv_h264_source", true});
    cases.push_back({"lossless", "", false});
    return cases;
}

// The size the preset's resize promises for the recording: the recording's
// own under an upper size (fit), the box's otherwise.
QSize PromisedSize(const Conf::IPresetConstPtr& preset)
{
    // With no preset (the lossless save), the recording's own size is promised.
    if (!preset)
        return QSize(kWidth, kHeight);
    // The first video stream that has a resize node decides the size. If none has one, the
    // recording's size is kept.
    for (const std::string& id : preset->GetStreamIds(Conf::IPreset::STREAM_TYPE_VIDEO)) {
        const Core::Property* resize = preset->GetStream(id)->ChildOrNull(Conf::FilterTags::CLASS_ID_RESIZE);
        if (resize) {
            const Conf::FrameSize size = Conf::GetOutputFrameSize(*resize, kWidth, kHeight);
            return QSize(size.width, size.height);
        }
    }
    return QSize(kWidth, kHeight);
}

// Reports true if any video stream's resize node uses the fit method.
bool IsUpperSize(const Conf::IPresetConstPtr& preset)
{
    if (!preset)
        return false;
    for (const std::string& id : preset->GetStreamIds(Conf::IPreset::STREAM_TYPE_VIDEO)) {
        const Core::Property* resize = preset->GetStream(id)->ChildOrNull(Conf::FilterTags::CLASS_ID_RESIZE);
        const Core::Property* method = resize ? resize->ChildOrNull(Conf::FilterTags::TAG_RESIZE_METHOD) : nullptr;
        if (method && method->GetInt64() == Conf::FilterTags::RESIZE_METHOD_FIT)
            return true;
    }
    return false;
}

class SavedLengthTest : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(SavedLengthTest, IsTheTrimmedSpanAtThePromisedSize)
{
    const LengthCase& c = GetParam();
    // An empty id means the lossless save, with a null preset and an mkv output.
    Conf::IPresetConstPtr preset = c.presetId.empty() ? nullptr : Presets().GetPreset(c.presetId);
    ASSERT_TRUE(c.presetId.empty() || preset);
    const std::string out = QDir(ConversionClips::Folder().path())
                                .filePath(QString::fromStdString("length_" + c.name + "." +
                                                                 (preset ? preset->GetDefaultFileExtension() : "mkv")))
                                .toStdString();
    boost::intrusive_ptr<ConversionController> controller = ConversionController::Create();
    std::vector<int> statuses;
    QObject::connect(controller.get(), &ConversionController::ConversionStatusChanged,
                     [&](int s) { statuses.push_back(s); });
    ConversionController::Settings settings;
    settings.sourceFile = ioPath(Recording());
    settings.outputFile = ioPath(out);
    settings.preset = preset;
    settings.allowSuperSpeed = c.superSpeed;
    // The braces follow the field order hasBegin, hasEnd, begin, end, so both handles are set.
    settings.cutInterval = {true, true, kBegin, kEnd};
    controller->Initialize(settings);
    controller->Start();
    QTRY_COMPARE_WITH_TIMEOUT(statuses, std::vector<int>{3}, 120000);

    const std::vector<SavedStream> saved = ReadSaved(out);
    ASSERT_FALSE(saved.empty());
    for (const SavedStream& s : saved) {
        const char* kind = av_get_media_type_string(s.type);
        std::printf("[ length ] %s %s: %lld .. %lld us (unit %lld us)\n", c.name.c_str(), kind, s.startUs, s.endUs,
                    s.unitUs);
        ASSERT_GT(s.unitUs, 0) << kind;
        // Each stream must begin within one of its own units of time zero.
        EXPECT_LE(s.startUs, s.unitUs) << kind << " starts late";
        const long long allowance = s.type == AVMEDIA_TYPE_AUDIO ? c.soundPrimingUs : 0;
        // The allowed length runs from span minus one unit up to span plus one unit plus the full
        // priming. For example, mkv sound expects 1510666 us with a tolerance of unit plus 10666.
        EXPECT_NEAR(kEnd - kBegin + allowance / 2, s.endUs - s.startUs, s.unitUs + allowance / 2) << kind;
        if (s.type == AVMEDIA_TYPE_VIDEO) {
            EXPECT_EQ(PromisedSize(preset), QSize(s.width, s.height));
            // A fit size must not enlarge the recording, so the saved picture stays 640 x 400.
            if (IsUpperSize(preset))
                EXPECT_EQ(QSize(kWidth, kHeight), QSize(s.width, s.height)) << "an upper size enlarged the recording";
        }
    }
}

// Each instance is named after the case, such as "lossless" or a preset id.
INSTANTIATE_TEST_SUITE_P(Formats, SavedLengthTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LengthCase>& i) { return i.param.name; });

} // namespace

// A preset's rate control and encoder options reach the encoder: x264
// writes the settings it encodes with into the stream (its SEI text), which
// is read back here; AAC's bit rate is read from the opened encoder.
#include "synthetic_streams.h"

#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/Encoder>

#include <gtest/gtest.h>

#include <string>

using namespace Zolvex;

namespace {

// The codec description as a preset spells it.
Core::Property PresetCodec(const std::string& id, const std::string& mode, long long bitrate)
{
    // The preset is held at veryfast, so across the cases only the rate mode, the bit rate and any
    // extra option differ.
    Core::Property codec("videoCodec");
    codec["codecId"] = id;
    codec["bitrateMode"] = mode;
    codec["bitrate"] = bitrate;
    codec["options"]["preset"] = std::string("veryfast");
    return codec;
}

// Every byte the encoder put out, extradata first.
std::string EncodedBytes(const Core::Property& codec)
{
    boost::intrusive_ptr<Synthetic::Video> video(new Synthetic::Video(160, 120, 30, 10, 0));
    boost::intrusive_ptr<Proc::IEncoder> enc =
        Core::CoreManager::Instance().GetCodecFactory()->CreateVideoEncoder(video, codec);
    Proc::Packets packets;
    // Calls ReadAndEncode until it returns false, then Flush adds the packets the encoder still
    // held back.
    while (enc->ReadAndEncode(packets)) {
    }
    enc->Flush(packets);
    std::string bytes;
    // Extradata may be missing, so both it and the packets are searched for x264's text.
    if (enc->GetContext() && enc->GetContext()->extradata)
        bytes.assign(reinterpret_cast<const char*>(enc->GetContext()->extradata), enc->GetContext()->extradata_size);
    for (const Proc::PacketPtr& p : packets)
        bytes.append(reinterpret_cast<const char*>(p->data), p->size);
    return bytes;
}

struct RateCase
{
    const char* name;
    const char* mode;
    const char* option; // extra encoder option, name=value
    std::vector<std::string> expected; // in x264's options text
    std::vector<std::string> absent;
};

class X264Settings : public ::testing::TestWithParam<RateCase>
{
};

} // namespace

TEST_P(X264Settings, ReachTheEncodedStream)
{
    const RateCase& c = GetParam();
    Core::Property codec = PresetCodec("h264", c.mode, 3000000);
    // The quality mode needs a CRF value. Here it is 20, which x264 reports as crf=20.0.
    if (std::string(c.mode) == "quality")
        codec["options"]["crf"] = std::string("20");
    if (c.option) {
        const std::string o = c.option;
        // Splits at the first '='. For example, "aq-strength=0.5" becomes the key aq-strength with
        // the value 0.5, which x264 reports as aq=1:0.50.
        codec["options"][o.substr(0, o.find('='))] = o.substr(o.find('=') + 1);
    }
    const std::string bytes = EncodedBytes(codec);
    const std::size_t at = bytes.find("x264 - core");
    ASSERT_NE(at, std::string::npos);
    // Takes the text from "x264 - core" up to the next NUL byte, then adds a space so that the
    // last option is also bounded by spaces.
    const std::string sei = bytes.substr(at, bytes.find(std::string(1, 0), at) - at) + " ";
    for (const std::string& e : c.expected)
        EXPECT_NE(sei.find(" " + e + " "), std::string::npos) << e << " not in " << sei;
    for (const std::string& a : c.absent)
        EXPECT_EQ(sei.find(" " + a), std::string::npos) << a << " in " << sei;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, X264Settings,
    ::testing::Values(RateCase{"Crf", "quality", nullptr, {"rc=crf", "crf=20.0"}, {"bitrate="}},
                      RateCase{"Cbr", "cbr", nullptr, {"rc=cbr", "bitrate=3000", "vbv_maxrate=3000"}, {"crf="}},
                      RateCase{"Vbr", "vbr", nullptr, {"rc=abr", "bitrate=3000"}, {"crf=", "vbv_maxrate="}},
                      RateCase{"PresetOption", "vbr", "aq-strength=0.5", {"aq=1:0.50"}, {}}),
    [](const ::testing::TestParamInfo<RateCase>& i) { return std::string(i.param.name); });

// The encoder's own spelling still works, and AAC gets the preset's rate.
TEST(EncoderSettings, AudioBitrateFromEitherSpelling)
{
    // Runs once with the plain keys and once with the IFormatCodec tags. The codec id key is
    // chosen to match the spelling of the mode key.
    for (const char* modeKey : {"bitrateMode", Conf::IFormatCodec::TAG_BITRATE_MODE}) {
        Core::Property codec("audioCodec");
        codec[modeKey == std::string("bitrateMode") ? "codecId" : Conf::IFormatCodec::TAG_CODEC_ID] =
            std::string("aac");
        codec[modeKey] = std::string("cbr");
        codec["bitrate"] = 96000LL;
        boost::intrusive_ptr<Synthetic::Audio> sound(new Synthetic::Audio(44100, 2, 200000, 1024));
        boost::intrusive_ptr<Proc::IEncoder> enc =
            Core::CoreManager::Instance().GetCodecFactory()->CreateAudioEncoder(sound, codec);
        Proc::Packets packets;
        // Reads the bit rate after one encode call, from the context of the encoder that made the
        // packet.
        ASSERT_TRUE(enc->ReadAndEncode(packets));
        ASSERT_TRUE(enc->GetContext());
        EXPECT_EQ(enc->GetContext()->bit_rate, 96000) << modeKey;
    }
}

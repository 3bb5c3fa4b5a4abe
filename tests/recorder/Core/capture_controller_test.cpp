// The capture controller and its graph builder without recording: refused
// targets and settings, calls in the wrong state, and how failures on the
// converter's threads become an error stop.
#include "CaptureTestFakes.h"

#include "Core/CaptureController.h"
#include "Core/CaptureErrorText.h"
#include "Core/CaptureGraphBuilder.h"
#include "Core/CaptureSource/ICaptureSource.h"
#include "Core/CaptureSourceCreators.h"
#include "Core/PindrelException.h"
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"

#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Proc/Converter>

#include <boost/exception_ptr.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <Zolvex/Proc/ProcessingError>

#include <cerrno>
#include <stdexcept>

using namespace Zolvex::Pindrel;

namespace {

// Every test shares one small frame, 160 by 120 at 10 frames a second, so the bitrate expected
// below is computed from these same numbers; only the codec varies, with 0 giving the libx264
// encoder and 1 the MJPEG one in the cases here, while 2, -1 and 5 are refused.
CaptureSettings Settings(int codecId)
{
    CaptureSettings s;
    s.codecId = codecId;
    s.frameRate = 10;
    s.frameWidth = 160;
    s.frameHeight = 120;
    return s;
}

// A monitor target on the display the source reports as current, cut to a rectangle the size of
// the frame that Settings asks for.
Provider Monitor()
{
    Provider p;
    p.type = DEVICE_TYPE_MONITOR;
    p.id = MacPindrelSource::GetCurrentDisplayID();
    p.rect = QRect(0, 0, 160, 120);
    return p;
}

// Keeps the monitor's id and rectangle and swaps only the device type, so a refusal can come from
// the type alone; the cast lets cases use values such as 0, 4 and 64.
Provider OfType(int type)
{
    Provider p = Monitor();
    p.type = static_cast<DeviceTypeId>(type);
    return p;
}

// compare takes at most prefix.size() characters from the start of text, so "Bad codec id\n"
// followed by more words still matches, while a text shorter than the prefix differs in length and
// never does.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Members are built in declaration order, so main exists before the controller is given its
// address, and the controller is destroyed before main.
struct ControllerTest : ::testing::Test
{
    ZvTest::FakeMainController main;
    boost::shared_ptr<ZvTest::FakeProject> project = boost::make_shared<ZvTest::FakeProject>();
    CaptureController controller{&main};
};

} // namespace

// Each refusal names its cause; the project hears of no file and the folder
// stays empty; the controller keeps no graph to start.
TEST_F(ControllerTest, RefusedGraphsNameTheirCause)
{
    // The logic_error branch accepts only cases whose deviceType is -1; a PindrelException must
    // carry a CapDeviceTypeId equal to deviceType, which may itself be -1.
    struct Case
    {
        int codecId;
        Provider::List providers;
        std::string text;
        int deviceType; // -1: no device type carried
    } cases[] = {
        {2, {Monitor()}, "Bad codec id\n", -1},
        {-1, {Monitor()}, "Bad codec id\n", -1},
        {0, {Monitor(), OfType(0)}, "Device type is not specified!", -1},
        {0, {OfType(4)}, "Creator function has not been found for specified DeviceTypeId", 4},
        {1, {Monitor(), OfType(64)}, "Creator function has not been found for specified DeviceTypeId", 64},
    };
    // One controller and one project serve every case, so the checks after each refusal also show
    // that earlier refusals left nothing behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            controller.Initialize(project, Settings(c.codecId), c.providers);
            ADD_FAILURE() << "no error";
        } catch (const PindrelException& e) {
            // get_error_info gives null when the tag was not attached; the ASSERT ends the case
            // before that null is dereferenced.
            const std::string* description = boost::get_error_info<ErrDescription>(e);
            ASSERT_NE(description, nullptr);
            EXPECT_EQ(*description, c.text);
            const DeviceTypeId* type = boost::get_error_info<CapDeviceTypeId>(e);
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(*type, c.deviceType);
        } catch (const std::logic_error& e) {
            // Only the start is compared, because the message may carry more after the expected
            // text.
            EXPECT_TRUE(StartsWith(e.what(), c.text)) << e.what();
            EXPECT_EQ(c.deviceType, -1);
        }
        EXPECT_TRUE(project->videoFiles.empty());
        EXPECT_TRUE(project->audioFiles.empty());
        EXPECT_TRUE(project->Files().empty());
        // A refused Initialize still keeps the project it was handed.
        EXPECT_EQ(controller.GetCurrentProject(), project);
        EXPECT_TRUE(controller.GetCaptureSources().empty());
        EXPECT_THROW(controller.StartCapture(), std::logic_error);
        EXPECT_FALSE(controller.IsCapturing());
    }
}

TEST_F(ControllerTest, CallsOutOfTurnChangeNothing)
{
    // With no Initialize there is nothing to wait for, so this returns true well inside the 5000
    // ms.
    EXPECT_TRUE(controller.WaitForInitializationComplete(5000));
    controller.StopCapture();
    controller.ResumeCapture();
    controller.SetAudioVolume(50);
    EXPECT_FALSE(controller.IsCapturing());
    EXPECT_FALSE(controller.IsPaused());
    // Stop, resume and volume calls before any recording leave the duration at zero.
    EXPECT_EQ(controller.GetCaptureDuration().Microseconds(), 0);
    try {
        controller.StartCapture();
        FAIL() << "started without a graph";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "StartCapture has been called without Initialize call!");
    }
}

// No targets: a converter with a muxer and no inputs; the project hears of
// no file; there is still nothing to start.
TEST_F(ControllerTest, NoTargetsBuildAnEmptyGraph)
{
    CaptureGraphBuilder builder(*project);
    // The builder is driven directly, without a controller, to see what an empty target list
    // yields.
    builder.BuildCaptureGraph(Settings(0), Provider::List(), nullptr);
    std::vector<boost::intrusive_ptr<Zolvex::Proc::IConverter>> converters;
    std::vector<boost::intrusive_ptr<ICaptureSource>> sources;
    // The one converter holds only the muxer; no source and no encoder is made for it.
    EXPECT_EQ(builder.GetConverterList(converters), 1u);
    EXPECT_EQ(builder.GetCaptureSourceList(sources), 0u);
    EXPECT_TRUE(builder.GetEncodersImplList().empty());
    EXPECT_TRUE(project->videoFiles.empty());
    EXPECT_TRUE(project->audioFiles.empty());

    // An empty target list is accepted by Initialize, yet StartCapture still throws.
    controller.Initialize(project, Settings(0), Provider::List());
    EXPECT_THROW(controller.StartCapture(), std::logic_error);
}

TEST_F(ControllerTest, VideoGraphNamesItsFileAndEncoder)
{
    struct Case
    {
        int codecId;
        bool showCursor;
        Provider target;
        const char* encoder;
    } cases[] = {
        {0, false, Monitor(), "libx264"},
        {1, true, Monitor(), "mjpeg"},
        {1, true, OfType(DEVICE_TYPE_WINDOW), "mjpeg"},
    };
    // n counts successful builds on the same project; each adds one video file named from 1
    // upwards, so the third case expects "video_3.zrec".
    int n = 0;
    for (const Case& c : cases) {
        CaptureSettings settings = Settings(c.codecId);
        settings.showCursor = c.showCursor;
        controller.Initialize(project, settings, {c.target});
        ++n;
        ASSERT_EQ(project->videoFiles.size(), size_t(n));
        EXPECT_EQ(project->videoFiles.back(), "video_" + std::to_string(n) + ".zrec");
        EXPECT_TRUE(project->audioFiles.empty());
        // The encoder depends only on the codec id: 0 gives libx264 and 1 gives mjpeg, whether the
        // cursor is shown or not.
        EXPECT_EQ(controller.GetEncodersImplList(), std::vector<std::string>{c.encoder});
        ASSERT_EQ(controller.GetCaptureSources().size(), 1u);
        // Even the window target yields a source that reports the monitor device type.
        EXPECT_EQ(controller.GetCaptureSources()[0]->GetDeviceType(), DEVICE_TYPE_MONITOR);
    }
    // A second build on one builder is refused.
    CaptureGraphBuilder builder(*project);
    builder.BuildCaptureGraph(Settings(1), {Monitor()}, nullptr);
    // The first build on this builder succeeded; a second build with the same arguments throws.
    EXPECT_THROW(builder.BuildCaptureGraph(Settings(1), {Monitor()}, nullptr), std::logic_error);
}

TEST(EncoderProperties, H264CarriesTheX264OptionsAndMjpegOnlyTheRate)
{
    typedef Zolvex::Conf::IFormatCodec FC;
    typedef Zolvex::Conf::IFormatCodecVideo FCV;
    // The second argument turns up as the global-header flag: true here, false for the MJPEG call
    // below.
    const Zolvex::Core::Property h264 = ConfigureEncoderProperties(Settings(0), true);
    EXPECT_EQ(h264[FC::TAG_CODEC_ID].GetString(), FCV::CODEC_ID_H264);
    // The expected bitrate is three times the library default for 160x120 at 10 fps, which ties
    // this check to Settings.
    EXPECT_EQ(h264[FC::TAG_BITRATE].GetInt64(),
              3 * Zolvex::Conf::GetDefaultVideoBitrate(FCV::CODEC_ID_H264, 160, 120, 10, -1));
    EXPECT_TRUE(h264[FC::TAG_GLOBAL_HEADER].GetBool());
    EXPECT_EQ(h264[FC::TAG_CODEC_OPTIONS_ENCODE][FC::TAG_PRESET].GetString(), "ultrafast");
    EXPECT_EQ(h264[FC::TAG_CODEC_OPTIONS_ENCODE][FCV::TAG_X264_TUNE].GetString(), "film");
    EXPECT_EQ(h264[FC::TAG_CODEC_OPTIONS_ENCODE][FC::TAG_PROFILE].GetString(), "main");
    EXPECT_EQ(h264[FCV::TAG_MAX_I_FRAME_INTERVAL].GetInt64(), 25);
    EXPECT_EQ(h264[FCV::TAG_MAX_B_FRAME_SEQUENCE].GetInt64(), 0);

    const Zolvex::Core::Property mjpeg = ConfigureEncoderProperties(Settings(1), false);
    EXPECT_EQ(mjpeg[FC::TAG_CODEC_ID].GetString(), FCV::CODEC_ID_MJPEG);
    EXPECT_FALSE(mjpeg[FC::TAG_GLOBAL_HEADER].GetBool());
    // MJPEG gets no encoder options and no I-frame interval; only codec, rate and header flag are
    // checked as present.
    EXPECT_FALSE(mjpeg.HasChild(FC::TAG_CODEC_OPTIONS_ENCODE));
    EXPECT_FALSE(mjpeg.HasChild(FCV::TAG_MAX_I_FRAME_INTERVAL));

    // Codec id 5 is refused with a logic_error, just as the controller refuses ids 2 and -1.
    EXPECT_THROW(ConfigureEncoderProperties(Settings(5), false), std::logic_error);
}

// A failed read of any source means a device problem; anything else is
// reported as the general capture error. Either way the stop is handed to
// the GUI thread.
TEST_F(ControllerTest, ConverterFailuresBecomeErrorStops)
{
    const QString readText = "The selected audio device is not working properly. Try unplugging and reconnecting "
                             "the device or use a different device for recording audio.";
    const QString diskFull = "Capture error. No space is available on device(?)";
    typedef Zolvex::Proc::ProcessingError PE;
    struct Case
    {
        boost::exception_ptr error;
        QString text;
    } cases[] = {
        {boost::copy_exception(ICaptureSource::ReadException() << Zolvex::TagDescription("Can't read audio data")),
         readText},
        {boost::copy_exception(ICaptureSource::Exception() << Zolvex::TagDescription("Capture source failed: x")),
         "Capture error: Capture source failed: x"},
        {boost::copy_exception(PindrelException() << ErrDescription("Failed to make screenshot")),
         "Capture error: Failed to make screenshot"},
        {boost::copy_exception(std::runtime_error("bad codec")), "Capture error: bad codec"},
        // Only a write that failed for want of space says so.
        {boost::copy_exception(Zolvex::Proc::ProcessingException()
                               << Zolvex::TagDescription("Can't write to the media file: No space left on device")
                               << PE::TagSystemError(ENOSPC)),
         diskFull},
        {boost::copy_exception(Zolvex::Proc::ProcessingException()
                               << Zolvex::TagDescription("Can't write to the media file: Input/output error")
                               << PE::TagSystemError(EIO)),
         "Capture error: Can't write to the media file: Input/output error"},
    };
    // A bare converter is made only because OnException takes one by reference.
    boost::intrusive_ptr<Zolvex::Proc::IConverter> converter = Zolvex::Proc::ConverterSimple::Create();
    size_t n = 0;
    for (const Case& c : cases) {
        // OnException runs on a separate thread that is joined at once, so the message must be
        // recorded before the call returns, and never from the GUI thread.
        std::thread([&] { controller.OnException(*converter, c.error); }).join();
        ++n;
        // Each case adds exactly one message, so the count after the sixth case is 6.
        ASSERT_EQ(main.Messages().size(), n);
        EXPECT_EQ(main.Messages().back(), c.text);
        EXPECT_FALSE(main.CalledFromGuiThread());
    }
    // No error stop has run yet when every message is in; it arrives only during the two-second
    // wait, after the error calls have returned.
    EXPECT_EQ(main.ErrorStops(), 0);
    EXPECT_TRUE(main.WaitForErrorStop(2000));
}

// A recording whose every input stayed silent names the devices.
TEST(CaptureErrorText, NothingDeliveredNamesTheTargets)
{
    typedef Zolvex::Proc::ProcessingError PE;
    const boost::exception_ptr error = boost::copy_exception(
        Zolvex::Proc::ProcessingException() << Zolvex::TagDescription("No input delivered anything within 6000 ms")
                                            << PE::TagErrorCode(PE::ERROR_NO_INPUT_DATA));
    // The device names are quoted and joined with a comma and a space, in the order given.
    EXPECT_EQ(DescribeCaptureError(error, {"Test Microphone", "Speakers"}),
              "Nothing came from \"Test Microphone\", \"Speakers\". The recording is stopped.");
}

// A picture that never came, or no input at all, leaves nothing to keep: the
// recording is abandoned as a start that failed, and a missing picture is
// told by its target's name. Other failures stay ordinary error stops.
TEST_F(ControllerTest, ARecordingWithoutItsPictureIsAbandonedNamingTheTarget)
{
    typedef Zolvex::Proc::ProcessingError PE;
    Provider screen = Monitor();
    screen.name = "Left Screen";
    // The screen gets a name so that the messages below can be checked to use it.
    controller.Initialize(project, Settings(1), {screen});
    struct Case
    {
        boost::exception_ptr error;
        QString text;
        // abandoned marks the cases that must also reach the main controller's abandoned list,
        // carrying the same text as the message.
        bool abandoned;
    } cases[] = {
        {boost::copy_exception(Zolvex::Proc::ProcessingException()
                               << Zolvex::TagDescription("The picture (libx264) delivered nothing within 60000 ms")
                               << PE::TagErrorCode(PE::ERROR_NO_INPUT_DATA) << PE::TagInputIndex(0)),
         "The recording could not start: nothing came from \"Left Screen\".", true},
        {boost::copy_exception(Zolvex::Proc::ProcessingException()
                               << Zolvex::TagDescription("No input delivered anything within 18000 ms")
                               << PE::TagErrorCode(PE::ERROR_NO_INPUT_DATA)),
         "Nothing came from \"Left Screen\". The recording is stopped.", true},
        {boost::copy_exception(Zolvex::Proc::ProcessingException()
                               << Zolvex::TagDescription("Can't write to the media file: No space left on device")
                               << PE::TagSystemError(ENOSPC)),
         "Capture error. No space is available on device(?)", false},
    };
    boost::intrusive_ptr<Zolvex::Proc::IConverter> converter = Zolvex::Proc::ConverterSimple::Create();
    size_t abandoned = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        std::thread([&] { controller.OnException(*converter, c.error); }).join();
        ASSERT_FALSE(main.Messages().empty());
        EXPECT_EQ(main.Messages().back(), c.text);
        // A running total, so after the ENOSPC case the abandoned list still holds two entries.
        abandoned += c.abandoned;
        ASSERT_EQ(main.Abandoned().size(), abandoned);
        if (c.abandoned)
            EXPECT_EQ(main.Abandoned().back(), c.text);
    }
}

// A warning receiver hears of an input left out, by its target's name.
TEST_F(ControllerTest, DroppedInputsAreToldByTheirTargetName)
{
    std::vector<QString> warnings;
    // The handler only collects texts, so their number and wording can be checked after the two
    // calls.
    controller.SetWarningHandler([&](const QString& text) { warnings.push_back(text); });
    Provider screen = Monitor();
    screen.name = "Left Screen";
    controller.Initialize(project, Settings(1), {screen});
    boost::intrusive_ptr<Zolvex::Proc::IConverter> converter = Zolvex::Proc::ConverterSimple::Create();
    // Input 0 is the screen, so its target's name is used.
    controller.OnInputDropped(*converter, 0, "mjpeg");
    // No target has index 7, so the third argument, "aac", stands in for the name.
    controller.OnInputDropped(*converter, 7, "aac");
    ASSERT_EQ(warnings.size(), 2u);
    // The same wording about sound is used even when the dropped input is the screen.
    EXPECT_EQ(warnings[0], "No sound came from \"Left Screen\". The recording goes on without it.");
    EXPECT_EQ(warnings[1], "No sound came from \"aac\". The recording goes on without it.");
}

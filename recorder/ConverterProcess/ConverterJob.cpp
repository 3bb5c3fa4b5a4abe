/*
 * Carries out the converter process's side of the exchange. It writes its pid as text, reads one
 * request, rebuilds a preset from the settings dictionary, builds a transcoding graph for the
 * first file and starts the controller. The Reporter then sends status and progress messages from
 * the controller's threads, while the main loop waits on the input for stopConvert or shutdown. A
 * SIGTERM handler shares g_output and g_complete with Reporter::OnStop, so that termination
 * removes the output unless the controller reported it finished.
 */
#include "ConverterProcess/ConverterJob.h"

#include "Converter/DataTransferUtils.h"

#include <Zolvex/ClientAPI/MediaSourceInfo>
#include <Zolvex/ClientAPI/TranscodingDescription>
#include <Zolvex/Conf/FormatFile>
#include <Zolvex/Proc/ConverterController>
#include <Zolvex/Proc/FilterCut>

#include <glog/logging.h>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/throw_exception.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <unistd.h>

namespace Zolvex {
namespace Pindrel {

using Core::Property;
namespace Tags = Conf::CodecTags;
namespace Filters = Conf::FilterTags;

namespace {

// Terminated before the conversion completed, the process takes its
// partial output with it.
char g_output[4096];
// sig_atomic_t lets the signal handler read the flag that OnStop sets.
volatile std::sig_atomic_t g_complete = 0;

// Uses only unlink and _exit, both allowed in a signal handler. Exit code 3 sets termination apart
// from the 0, 1 and 2 that RunConverterProcess returns.
extern "C" void OnTerminate(int)
{
    if (!g_complete && g_output[0])
        ::unlink(g_output);
    ::_exit(3);
}

[[noreturn]] void Unsupported(const std::string& what)
{
    BOOST_THROW_EXCEPTION(Conf::PresetException() << TagDescription(what) << TagCallStack(GetCallStack()));
}

// Falls back to def when the key is missing, has no value or GetInt64 throws, so a value of the
// wrong type reads as the default.
long long Int(const Property& p, const char* name, long long def)
{
    const Property::const_iterator it = p.FindChild(name);
    if (it == p.end() || !it->HasValue())
        return def;
    try {
        return it->GetInt64();
    } catch (const std::exception&) {
        return def;
    }
}

std::string Text(const Property& p, const char* name)
{
    const Property::const_iterator it = p.FindChild(name);
    if (it == p.end() || !it->HasValue())
        return std::string();
    try {
        return it->GetString();
    } catch (const std::exception&) {
        return std::string();
    }
}

std::string ContainerOf(const Property& settings)
{
    // A missing format_id becomes 255, which no case matches, so the extension decides. For
    // example, format_id 5 yields MP4 whatever the extension is, while an unknown id with
    // extension "mkv" yields "mkv".
    switch (Int(settings, "format_id", 255)) {
    case 5:
        return Conf::IFormatFile::FORMAT_MP4;
    case 50:
        return Conf::IFormatFile::FORMAT_MP3;
    case 2:
        // Unsupported never returns, so this case does not fall through to default.
        Unsupported("The MPEG program stream format is not supported");
    default:
        break;
    }
    const std::string extension = Text(settings, "file_extension");
    if (extension.empty())
        Unsupported("The settings name no output format");
    return extension;
}

// Our codec text for the converter's codec codes.
std::string CodecText(long long code)
{
    // Any other code, including 0, throws a PresetException naming it.
    switch (code) {
    case 28:
        return "h264";
    case 13:
        return "mpeg4";
    case 86018:
        return "aac";
    default:
        Unsupported("Codec code " + std::to_string(code) + " is not supported");
    }
}

Property CodecNode(const std::string& key, const std::string& codec, long long bitrate)
{
    Property node(key);
    node.SetChildT<std::string>(Tags::TAG_CODEC_ID, codec);
    // A bitrate of zero or less selects quality mode and leaves out the bitrate child. For
    // example, 128000 gives VBR with a bitrate of 128000. An empty encode-options node is added in
    // every case.
    node.SetChildT<std::string>(Tags::TAG_BITRATE_MODE, bitrate > 0 ? Tags::TAG_BITRATE_MODE_VBR : Tags::TAG_BITRATE_MODE_QUALITY);
    if (bitrate > 0)
        node.SetChildT<long long>(Tags::TAG_BITRATE, bitrate);
    node.Add(Property(Tags::TAG_CODEC_OPTIONS_ENCODE));
    return node;
}

// Messages go out from the controller's threads and from the main loop.
class Reporter : public Proc::IConverterControllerStatusEvents, public Proc::IConverterControllerProgressEvents
{
public:
    // pid is the one the request named, or this process's own pid when the request names none.
    Reporter(int output, long long pid) : m_output(output), m_pid(pid) {}

    void Send(const char* key, long long value, const std::string& error = std::string())
    {
        Property message("message");
        message.SetChildT<long long>(key, value);
        message.SetChildT<long long>("pid", m_pid);
        // Why it failed, for the user.
        if (!error.empty())
            message.SetChildT<std::string>("error", error);
        // Only the write is locked, so messages from the controller's threads and from the main
        // loop do not interleave on the descriptor.
        std::lock_guard<std::mutex> lock(m_sendMutex);
        DataTransferUtils::SendTo(m_output, message);
    }

    void OnError(Proc::IConverterController&, const Proc::ProcessingError& e, const std::string& text) override
    {
        LOG(ERROR) << "Conversion failed (" << e.GetErrorCode() << "): " << text;
        // The controller's error text goes to the recorder as status 4.
        End(ConverterStatusFailed, text);
    }
    void OnCompositionCreated(Proc::IConverterController&) override {}
    void OnStart(Proc::IConverterController&) override { Send("status", ConverterStatusConverting); }
    void OnPause(Proc::IConverterController&) override {}
    void OnResume(Proc::IConverterController&) override {}
    void OnStop(Proc::IConverterController&, const std::string& text) override
    {
        // Only the "finished" text marks the output complete. Any other stop also reports status
        // 3, but leaves the SIGTERM handler free to remove the file.
        if (text == "finished")
            g_complete = 1;
        End(ConverterStatusStopped);
    }
    void OnProgressSource(Proc::IConverterController&, int, int) override {}
    void OnProgressTotal(Proc::IConverterController&, int percent, long long, int, int, const std::string&) override
    {
        Send("progress", percent);
    }

    void End(int status, const std::string& error = std::string())
    {
        // The status goes out before m_ended is set, so Ended turns true only after the recorder
        // has been told.
        Send("status", status, error);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_cv.notify_all();
    }
    bool Ended()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ended;
    }

private:
    int m_output;
    long long m_pid;
    std::mutex m_sendMutex;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_ended = false;
};

} // namespace

Conf::IPresetPtr PresetFromConverterSettings(const Property& settings)
{
    // The container is worked out first, so an unknown format throws before anything else is
    // built.
    const std::string container = ContainerOf(settings);
    Property root("preset");
    root.SetChildT<std::string>(Conf::IPreset::KEY_ID, "converter_process");
    root.SetChildT<std::string>(Conf::IPreset::KEY_NAME, "Converter process");
    Property format(Conf::IFormatFile::TAG_CONTAINER);
    format.SetChildT<std::string>(Conf::IFormatFile::TAG_CONTAINER, container);
    Property streams(Conf::IPreset::KEY_STREAMS);
    streams.SetArrayType();
    const long long video = Int(settings, "VideoCodec", -1);
    // VideoCodec or AudioCodec missing (read as -1) leaves that stream out of the preset
    // altogether.
    if (video >= 0) {
        Property stream("");
        stream.SetChildT<std::string>(Conf::IPreset::KEY_TYPE_ID, Conf::IPreset::STREAM_TYPE_VIDEO);
        const long long width = Int(settings, "nWidth", 0), height = Int(settings, "nHeight", 0);
        Property resize(Filters::CLASS_ID_RESIZE);
        // The resize is explicit only when both width and height are positive; otherwise it is
        // none, with the zero sizes still stored.
        resize.SetChildT<long long>(Filters::TAG_RESIZE_KIND, width > 0 && height > 0 ? Filters::RESIZE_KIND_EXPLICIT
                                                                                      : Filters::RESIZE_KIND_NONE);
        resize.SetChildT<long long>(Filters::TAG_RESIZE_METHOD, Filters::RESIZE_METHOD_LETTERBOX);
        resize.SetChildT<long long>(Tags::TAG_WIDTH, width);
        resize.SetChildT<long long>(Tags::TAG_HEIGHT, height);
        stream.Add(resize);
        const Property::const_iterator fps = settings.FindChild("fFrameRate");
        if (fps != settings.end() && fps->HasValue() && fps->GetDouble() > 0) {
            Property rate(Filters::CLASS_ID_FRAMERATE);
            rate.SetChildT<Property::Rational>(
                Tags::TAG_FPS, Property::Rational(static_cast<long long>(fps->GetDouble() * 1000 + 0.5), 1000));
            stream.Add(rate);
        }
        stream.Add(CodecNode(Conf::IPreset::KEY_FILTER_VIDEO_CODEC, CodecText(video), Int(settings, "nVideoBitrate", 0)));
        streams.Add(stream);
    }
    const long long audio = Int(settings, "AudioCodec", -1);
    if (audio >= 0) {
        Property stream("");
        stream.SetChildT<std::string>(Conf::IPreset::KEY_TYPE_ID, Conf::IPreset::STREAM_TYPE_AUDIO);
        Property filter(Filters::CLASS_ID_FILTER_RESAMPLE);
        Property resample(Filters::CLASS_ID_RESAMPLE);
        resample.SetChildT<long long>(Tags::TAG_SAMPLE_RATE, Int(settings, "nFrequency", -1));
        // A channelCount of 1 gives mono; any other count, or none, gives stereo.
        resample.SetChildT<std::string>(Tags::TAG_LAYOUT, Int(settings, "channelCount", 2) == 1 ? Tags::TAG_CH_LAYOUT_MONO
                                                                                               : Tags::TAG_CH_LAYOUT_STEREO);
        filter.Add(resample);
        stream.Add(filter);
        stream.Add(CodecNode(Conf::IPreset::KEY_FILTER_AUDIO_CODEC, CodecText(audio), Int(settings, "nAudioBitrate", 0)));
        streams.Add(stream);
    }
    format.Add(streams);
    root.Add(format);
    return Conf::Preset::Create(root);
}

int RunConverterProcess(int input, int output)
{
    // The recorder may close its ends first; writes then fail instead.
    std::signal(SIGPIPE, SIG_IGN);
    const long long pid = ::getpid();
    const std::string pidText = std::to_string(pid);
    // The pid is written as bare digits with no terminator. A short write ends the process with
    // code 1 before any request is read.
    if (::write(output, pidText.data(), pidText.size()) != static_cast<ssize_t>(pidText.size()))
        return 1;

    const boost::optional<Property> request = DataTransferUtils::ReceiveData(input);
    if (!request)
        return 1;
    Reporter reporter(output, Int(*request, "pid", pid));
    Proc::IConverterControllerPtr controller = Proc::CreateTranscodingController(0);
    controller->GetStatusEventSource().AddListener(&reporter);
    controller->GetProgressEventSource().AddListener(&reporter);
    std::string outputFile;
    try {
        const Property& settings = (*request)["settings"];
        outputFile = Text(settings, "outputfile");
        // The path is copied only when it fits with its terminating zero. Longer paths get no
        // SIGTERM handler and are not removed on termination.
        if (outputFile.size() < sizeof g_output) {
            std::memcpy(g_output, outputFile.c_str(), outputFile.size() + 1);
            std::signal(SIGTERM, OnTerminate);
        }
        const Property& files = (*request)["files"];
        if (files.Count() == 0)
            Unsupported("No file to convert");
        // The source is the first file's "name", or its "audioFileName" when that is empty. Later
        // files are not read.
        std::string source = Text(files[0], "name");
        if (source.empty())
            source = Text(files[0], "audioFileName");
        Conf::IPresetPtr preset = PresetFromConverterSettings(settings);
        ClientAPI::MediaSourceInfoPtr info = ClientAPI::MediaSourceInfo::Create(ioPath(source), Property(""));
        ClientAPI::TranscodingDescriptionPtr description = ClientAPI::TranscodingDescription::Create(preset);
        // Every stream of the source is re-encoded, with no effects.
        for (std::size_t i = 0; i < info->GetStreamDescriptions().size(); ++i)
            description->AddStream(info->GetStreamInfo(i, ClientAPI::StreamInfoBase::MODE_REENCODE,
                                                       ClientAPI::StreamInfoBase::s_efxEmpty));
        long long duration = 0;
        ClientAPI::ITranscodingGraphPtr graph =
            description->GetTranscodingGraph(ClientAPI::PresetRebuilderConverter::Create(), ioPath(outputFile), duration);
        // Load and Start return commands, which are invoked here at once.
        controller->Load(graph, "")();
        controller->Start()();
    } catch (...) {
        LOG(ERROR) << "Can't convert: " << boost::current_exception_diagnostic_information();
        // Any failure in setting up the conversion is reported as status 4. The loop below still
        // runs, so the recorder can send shutdown.
        reporter.End(ConverterStatusFailed,
                     Proc::ProcessingError::MakeProcessingErrorFromException(boost::current_exception()).GetDescription());
    }

    // Requests until "shutdown" or the end of the input.
    for (;;) {
        // Waits up to 500 ms per poll; a timeout simply polls again.
        const int status = DataTransferUtils::CheckStatusForDescriptor(input, 0, 500);
        if (status == DataTransferUtils::StatusTimeout)
            continue;
        const boost::optional<Property> message =
            status == DataTransferUtils::StatusReadable ? DataTransferUtils::ReceiveData(input) : boost::none;
        // A closed or failing input, a failed read or a shutdown request ends the loop.
        if (!message || message->HasChild("shutdown"))
            break;
        if (message->HasChild("stopConvert")) {
            Proc::IConverterController::Command stop = controller->Stop();
            // Stop may return an empty command, which is then not called.
            if (stop)
                stop();
        }
    }
    // Whatever still runs is given up; its partial output goes with it.
    controller->GetStatusEventSource().RemoveListener(&reporter);
    controller->GetProgressEventSource().RemoveListener(&reporter);
    controller.reset();
    // Exit code 0 means a final status (stopped or failed) was sent; 2 means none was.
    return reporter.Ended() ? 0 : 2;
}

} // namespace Pindrel
} // namespace Zolvex

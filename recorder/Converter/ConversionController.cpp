/*
 * Runs one conversion at a time through the SDK's transcoding controller. Initialize builds a
 * transcoding description, either from the preset or from a lossless preset made out of the
 * source's own codecs, loads its graph and prepares a ReplacingFile for the output. Start opens a
 * numbered run and subscribes to status and progress events. OnStop or OnError then end the run,
 * commit or discard the output, and emit ConversionStatusChanged with the run number. m_runMutex
 * guards run state, m_outputMutex the output and m_errorMutex the error text. Reports for a run
 * that has already ended are ignored.
 */
#include "Converter/ConversionController.h"

#include "Utils/PathUtils.h"

#include <Zolvex/ClientAPI/MediaSourceInfo>
#include <Zolvex/ClientAPI/TranscodingDescription>
#include <Zolvex/Core/ReplacingFile>
#include <Zolvex/Proc/FilterCut>

namespace Zolvex {
namespace Pindrel {

namespace {
// The id InitializeWithoutPreset gives its made-up preset. InitializeWithPreset lets streams be
// copied for it even when SuperSpeed is not allowed.
const std::string losslessPresetForSaveName = "__PRIVATE_LOSSLESS_SAVE__";
const std::string losslessPresetName = "Lossless Preset";

// The child of `from` named `name`, when there is one, added to `to`.
void CopyChild(const Core::Property& from, const std::string& name, Core::Property& to)
{
    const Core::Property::const_iterator it = from.FindChild(name);
    if (it != from.end())
        to.Add(*it);
}
} // namespace

boost::intrusive_ptr<ConversionController> ConversionController::Create()
{
    return new ConversionController();
}

ConversionController::ConversionController() : m_controller(Proc::CreateTranscodingController(0)) {}

ConversionController::~ConversionController()
{
    // Waits for a report under way (a save's end committing the output).
    m_controller->GetStatusEventSource().RemoveListener(this);
    m_controller->GetProgressEventSource().RemoveListener(this);
}

long ConversionController::AddRef() const
{
    return m_refCount.AddRefImpl();
}

long ConversionController::GetRefCount() const
{
    return m_refCount.GetRefCountImpl();
}

long ConversionController::Release() const
{
    // The object deletes itself when the count reaches zero and returns the new count.
    const long n = m_refCount.ReleaseImpl();
    if (n == 0)
        delete this;
    return n;
}

void ConversionController::Initialize(const Settings& settings)
{
    // A null preset takes the lossless path, which ends in InitializeWithPreset with a preset it
    // builds.
    if (settings.preset)
        InitializeWithPreset(settings);
    else
        InitializeWithoutPreset(settings);
}

void ConversionController::InitializeWithPreset(const Settings& settings)
{
    boost::intrusive_ptr<ClientAPI::PresetRebuilderConverter> rebuilder = ClientAPI::PresetRebuilderConverter::Create();
    boost::intrusive_ptr<ClientAPI::MediaSourceInfo> source =
        ClientAPI::MediaSourceInfo::Create(settings.sourceFile, Core::Property(""));
    boost::intrusive_ptr<ClientAPI::TranscodingDescription> description =
        ClientAPI::TranscodingDescription::Create(settings.preset);

    const Proc::IFilterCutController::Interval interval =
        Proc::IFilterCutController::MakeInterval(settings.cutInterval.begin, settings.cutInterval.end, false);
    // The cut filter is appended at index n, the old size, so GetControlledBy(n) names that
    // filter. Every stream gets this link, so all of them are cut to the same interval.
    Core::Property cut = Proc::IFilterCutController::MakeEmptySettings();
    Proc::IFilterCutController::AddInterval(cut, interval);
    const std::size_t n = description->GetFilterSettings().size();
    description->GetFilterSettings().push_back(cut);
    const int link = Conf::ITranscodingMetaGraph::GetControlledBy(n);

    // Copying is allowed either when SuperSpeed is allowed or for the lossless-save preset.
    const int mode = settings.allowSuperSpeed || settings.preset->GetId() == losslessPresetForSaveName
                         ? ClientAPI::StreamInfoBase::MODE_COPY_ALLOWED
                         : ClientAPI::StreamInfoBase::MODE_REENCODE;
    // Each stream gets a distinct id: "DUMMY_ID:", then "DUMMY_ID:*", then "DUMMY_ID:**", and so
    // on.
    std::string id = "DUMMY_ID:";
    for (std::size_t i = 0; i < source->GetStreamDescriptions().size(); ++i) {
        boost::intrusive_ptr<ClientAPI::StreamInfoBase> info =
            source->GetStreamInfo(i, mode, ClientAPI::StreamInfoBase::s_efxEmpty);
        info->SetId(id);
        info->GetFilterLinks().push_back(link);
        description->AddStream(info);
        id += "*";
    }

    // The conversion writes beside the output file, which appears only
    // when the conversion is complete.
    std::unique_ptr<Core::ReplacingFile> output(new Core::ReplacingFile(settings.outputFile));
    long long duration = 0;
    boost::intrusive_ptr<ClientAPI::ITranscodingGraph> graph =
        description->GetTranscodingGraph(rebuilder, output->GetPath(), duration);
    m_accelerateType = AccelerateChecker().Detect(settings.preset, description);
    // Load returns a command that may be empty; it is run only when set.
    Proc::IConverterController::Command load = m_controller->Load(graph, "");
    if (load)
        load();
    // An exception anywhere above leaves the previous description and output in place.
    m_description = description;
    std::lock_guard<std::mutex> lock(m_outputMutex);
    // The output is swapped under m_outputMutex, so that a report committing or discarding the
    // earlier output never sees it half replaced.
    m_output = std::move(output);
    // An empty numberedFrom falls back to the output file's own name.
    m_numberedFrom = settings.numberedFrom.utf8string().empty() ? settings.outputFile.utf8string()
                                                                : settings.numberedFrom.utf8string();
}

void ConversionController::InitializeWithoutPreset(const Settings& settings)
{
    boost::intrusive_ptr<ClientAPI::MediaSourceInfo> source =
        ClientAPI::MediaSourceInfo::Create(settings.sourceFile, Core::Property(""));
    const std::string container = source->GetFormat()[Conf::IFormatFile::TAG_CONTAINER].GetString();

    // The built preset tree holds a container node (with the source's container tag and, later,
    // the streams list) plus a name and id.
    Core::Property tree("");
    tree.SetArrayType();
    Core::Property format(Conf::IFormatFile::TAG_CONTAINER);
    format.SetArrayType();
    format.SetChildT<std::string>(Conf::IFormatFile::TAG_CONTAINER, container);
    tree.Add(format);
    tree.SetChildT<std::string>(Conf::IPreset::KEY_NAME, losslessPresetName);
    tree.SetChildT<std::string>(Conf::IPreset::KEY_ID, losslessPresetForSaveName);
    Core::Property streams(Conf::IPreset::KEY_STREAMS);
    streams.SetArrayType();

    namespace Tags = Conf::CodecTags;
    for (std::size_t i = 0; i < source->GetStreamDescriptions().size(); ++i) {
        const int type = source->GetStreamMediaType(i);
        const Core::Property& d = source->GetStreamDescriptions()[i];
        Core::Property entry("");
        entry.SetArrayType();
        // Audio copies the codec id and bitrate settings only where the source describes them.
        // Video always sets the codec id. A stream of another type is added as an empty entry.
        if (type == ClientAPI::MEDIA_TYPE_AUDIO) {
            entry.SetChildT<std::string>(Conf::IPreset::KEY_TYPE_ID, Conf::IPreset::STREAM_TYPE_AUDIO);
            Core::Property codec(Conf::IPreset::KEY_FILTER_AUDIO_CODEC);
            CopyChild(d, Tags::TAG_CODEC_ID, codec);
            CopyChild(d, Tags::TAG_BITRATE_MODE, codec);
            CopyChild(d, Tags::TAG_BITRATE, codec);
            CopyChild(d, Tags::TAG_CODEC_OPTIONS_ENCODE, codec);
            entry.Add(codec);
        } else if (type == ClientAPI::MEDIA_TYPE_VIDEO) {
            entry.SetChildT<std::string>(Conf::IPreset::KEY_TYPE_ID, Conf::IPreset::STREAM_TYPE_VIDEO);
            Core::Property codec(Conf::IPreset::KEY_FILTER_VIDEO_CODEC);
            codec.SetChildT<std::string>(Tags::TAG_CODEC_ID, d[Tags::TAG_CODEC_ID].GetString());
            CopyChild(d, Tags::TAG_BITRATE_MODE, codec);
            CopyChild(d, Tags::TAG_BITRATE, codec);
            CopyChild(d, Tags::TAG_CODEC_OPTIONS_ENCODE, codec);
            entry.Add(codec);
        }
        streams.Add(entry);
    }
    tree[Conf::IFormatFile::TAG_CONTAINER].Add(streams);

    Settings lossless = settings;
    lossless.preset = Conf::Preset::Create(tree);
    // The made-up preset carries losslessPresetForSaveName, so streams may be copied whatever
    // allowSuperSpeed says.
    InitializeWithPreset(lossless);
}

int ConversionController::Start()
{
    int run;
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        // When no run is going on, a new number is taken from the counter (1, 2, 3, ...), and the
        // stop flag, saved file and error are reset. During a run, for example after Pause, its
        // own number is kept and the run is resumed.
        if (!m_run) {
            m_run = ++m_lastRun;
            m_stopRequested = false;
            m_savedFile.clear();
            // m_errorMutex is taken inside m_runMutex. Nothing here takes them in the other order.
            std::lock_guard<std::mutex> errorLock(m_errorMutex);
            m_errorText.clear();
        }
        run = m_run;
    }
    // The listeners are added before starting so that no report is missed. OnStop and OnError
    // remove them again.
    m_controller->GetStatusEventSource().AddListener(this);
    m_controller->GetProgressEventSource().AddListener(this);
    try {
        Proc::IConverterController::Command start = m_controller->Start();
        if (start)
            start();
    } catch (...) {
        // Never started: there is no end to wait for.
        m_controller->GetStatusEventSource().RemoveListener(this);
        m_controller->GetProgressEventSource().RemoveListener(this);
        EndRun(run);
        throw;
    }
    return run;
}

void ConversionController::Pause()
{
    Proc::IConverterController::Command pause = m_controller->Pause();
    if (pause)
        pause();
}

void ConversionController::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        // Only a live run is marked. OnStop then discards its output even if the converter reports
        // "finished".
        if (m_run)
            m_stopRequested = true;
    }
    Proc::IConverterController::Command stop = m_controller->Stop();
    if (stop)
        stop();
}

bool ConversionController::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_runMutex);
    return m_run != 0;
}

int ConversionController::CurrentRun(bool* stopped) const
{
    std::lock_guard<std::mutex> lock(m_runMutex);
    if (stopped)
        *stopped = m_stopRequested;
    return m_run;
}

void ConversionController::EndRun(int run, const std::string& savedFile)
{
    std::lock_guard<std::mutex> lock(m_runMutex);
    // A stale run number changes nothing, so the ending of an old run cannot end a newer one.
    if (m_run != run)
        return;
    m_run = 0;
    // An empty name keeps m_savedFile as it was. Start has already cleared it for the new run.
    if (!savedFile.empty())
        m_savedFile = savedFile;
}

void ConversionController::OnError(Proc::IConverterController&, const Proc::ProcessingError&, const std::string& text)
{
    // The listeners are removed first. A run already ended (0) returns without touching the output
    // or the error.
    m_controller->GetStatusEventSource().RemoveListener(this);
    m_controller->GetProgressEventSource().RemoveListener(this);
    const int run = CurrentRun(nullptr);
    if (!run)
        return;
    {
        std::lock_guard<std::mutex> lock(m_outputMutex);
        if (m_output)
            m_output->Discard();
    }
    {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_errorText = text;
    }
    EndRun(run);
    // Emitted after EndRun, so a slot sees IsRunning false and can load the next conversion.
    emit ConversionStatusChanged(4, run);
}

void ConversionController::OnStop(Proc::IConverterController&, const std::string& text)
{
    m_controller->GetStatusEventSource().RemoveListener(this);
    m_controller->GetProgressEventSource().RemoveListener(this);
    bool stopped = false;
    const int run = CurrentRun(&stopped);
    // A run that failed has ended with its error.
    if (!run)
        return;
    std::string saved, error;
    {
        std::lock_guard<std::mutex> lock(m_outputMutex);
        try {
            // The output is committed only for a "finished" run that was not asked to stop; in
            // every other case it is discarded. When something took the output's name, the commit
            // picks the next free numbered form of m_numberedFrom.
            if (m_output && text == "finished" && !stopped)
                saved = CommitUnderFreeName(*m_output, QString::fromUtf8(m_numberedFrom.c_str()));
            else if (m_output)
                m_output->Discard();
        } catch (const boost::exception& e) {
            error = Zolvex::GetDescription(e);
        }
    }
    if (!error.empty()) {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_errorText = error;
    }
    EndRun(run, saved);
    // 3 for a finished or stopped run, 4 when committing the output failed.
    emit ConversionStatusChanged(error.empty() ? 3 : 4, run);
}

std::string ConversionController::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    return m_errorText;
}

std::string ConversionController::GetSavedFile() const
{
    std::lock_guard<std::mutex> lock(m_runMutex);
    return m_savedFile;
}

void ConversionController::OnProgressTotal(Proc::IConverterController&, int percent, long long, int elapsed,
                                           int remaining, const std::string&)
{
    // The position and text of the report are dropped.
    emit ConversionProgressChanged(percent, elapsed, remaining);
}

// These events need no action: only errors, stops and total progress are relayed.
void ConversionController::OnCompositionCreated(Proc::IConverterController&) {}
void ConversionController::OnStart(Proc::IConverterController&) {}
void ConversionController::OnPause(Proc::IConverterController&) {}
void ConversionController::OnResume(Proc::IConverterController&) {}
void ConversionController::OnProgressSource(Proc::IConverterController&, int, int) {}

} // namespace Pindrel
} // namespace Zolvex

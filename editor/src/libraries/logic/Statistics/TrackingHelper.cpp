/*
 * Sends usage-statistics events through a tracker taken from a source, and only while the user's
 * consent setting is on. The constructor defers start-up to the event loop, where delayedInit
 * checks consent, creates and starts the tracker with an initialization string and version
 * numbers, and then sends the launch events. Each event method first checks ready() and that its
 * object argument is non-null, then builds a name-value parameter map and sends it under a fixed
 * event name. stop() drops the tracker when consent is withdrawn, and the destructor stops any
 * tracker still held.
 */
#include "libraries/logic/Statistics/Controller.h"

#include "Composition/Object.h"

#include <Zolvex/App/Application.h>
#include <Zolvex/App/CustomizationManager.h>

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include <glog/logging.h>

namespace Statistics {

namespace {

// Renders a bool as the "YES"/"NO" strings that every flag parameter uses.
const char* flag(bool value)
{
    return value ? "YES" : "NO";
}

// Integer division truncates, so 1572864 bytes gives 1 and anything under one mebibyte gives 0.
long long mebibytes(long long bytes)
{
    return bytes / 1048576;
}

// The end of a composition's main range, in milliseconds; 0 without one.
int rangeEnd(const Composition::Object* composition)
{
    if (!composition || !composition->range)
        return 0;
    return static_cast<int>(composition->range->to);
}

} // namespace

std::string Controller::TrackingHelper::S(const char* pattern, const int& value)
{
    // Puts value in base 10 into the pattern's %1 placeholder, with width 0 so there is no
    // padding. For example, ("INPUT_VIDEO_CODEC_%1", 2) gives "INPUT_VIDEO_CODEC_2".
    return QString::fromUtf8(pattern).arg(value, 0, 10).toUtf8().toStdString();
}

Controller::TrackingHelper::TrackingHelper(Controller* controller, TrackerSource source)
    : controller(controller)
    , source(std::move(source))
    , scheduler(this, &TrackingHelper::delayedInit, 0)
{
    // Posting a user event to the scheduler, which is bound to delayedInit, runs initialisation
    // from the event loop instead of inside the constructor.
    QCoreApplication::postEvent(&scheduler, new QEvent(QEvent::User));
}

Controller::TrackingHelper::~TrackingHelper()
{
    // The tracker is stopped before it is released, so its session ends in the same way as in
    // stop().
    if (tracker)
        tracker->Stop();
    tracker.reset();
}

void Controller::TrackingHelper::delayedInit()
{
    // Without consent no tracker is created, and every later ready() check fails.
    if (!controller->settingsHelper()->consent())
        return;
    // An empty source or a null result leaves tracker null, so the helper stays silent.
    tracker = source ? source() : nullptr;
    if (!tracker)
        return;

    std::string initialization;
    // The version stays "0.0", and the initialization string stays empty, when there is no
    // application or customization manager.
    std::string major = "0";
    std::string minor = "0";
    const Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    if (const auto customization = app ? app->GetCustomizationManager() : nullptr) {
        customization->GetValue<std::string>(Zolvex::App::CustomizationManager::TRACKER_INITIALIZATION_STRING,
                                             initialization);
        major = customization->GetProductVersionMajor();
        minor = customization->GetProductVersionMinor();
    }
    // Major and minor are joined, then split on dots, and up to four numbers are read. For
    // example, major "5.2" and minor "1" give 5, 2, 1, 0. Missing parts stay 0, parts that are not
    // numbers become 0, and parts beyond the fourth are ignored.
    const QStringList parts = QString::fromUtf8((major + "." + minor).c_str()).split(QLatin1Char('.'));
    int numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        numbers[i] = parts.at(i).toInt(nullptr, 10);
    tracker->Start(initialization, numbers[0], numbers[1], numbers[2], numbers[3]);
    // Sends the launch events right away, now that the tracker has started.
    start();
}

void Controller::TrackingHelper::stop()
{
    // Safe to call repeatedly: once the tracker is gone, the call does nothing.
    if (!tracker)
        return;
    tracker->Stop();
    tracker.reset();
    LOG(INFO) << "Usage statistics stopped: the user withdrew consent";
}

bool Controller::TrackingHelper::ready() const
{
    // Consent is checked again on every call, so events stop as soon as consent is off, even
    // before stop() has run.
    return tracker && controller->settingsHelper()->consent();
}

void Controller::TrackingHelper::send(const std::string& name, const Parameters& parameters)
{
    // No null check here: callers must check ready() first.
    tracker->Event(name, parameters);
}

void Controller::TrackingHelper::start()
{
    if (!ready())
        return;
    Parameters parameters;
    parameters["APP_LANGUAGE"] = controller->settingsHelper()->language();
    const Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    // On the first launch both APP_FIRST_START and APP_EVERY_START are sent, with the same
    // language parameter.
    if (app && app->IsFirstLauch())
        send("APP_FIRST_START", parameters);
    send("APP_EVERY_START", parameters);
}

void Controller::TrackingHelper::settings()
{
    if (!ready())
        return;
    const SettingsHelper* s = controller->settingsHelper();
    Parameters parameters;
    parameters["APP_LANGUAGE"] = s->language();
    parameters["UPDATE_CHECKING"] = flag(s->updateChecking());
    parameters["SHOW_NEW_PROJECT"] = flag(s->showNewProjectDialog());
    send("PREF_CHANGED", parameters);
}

void Controller::TrackingHelper::projectCreated(const Story::Object* story)
{
    if (!ready() || !story)
        return;
    Parameters parameters;
    // Formatted as width "x" height, for example "1920x1080".
    parameters["WIDTH_HEIGHT"] = S(story->width) + "x" + S(story->height);
    parameters["RESIZE_METHOD"] = S(static_cast<int>(story->resizeMode));
    send("CREATE_NEW_PROJECT", parameters);
}

void Controller::TrackingHelper::projectOpened(const Story::LoadState* state)
{
    if (!ready() || !state)
        return;
    // Success requires a finished load that was neither aborted nor failed. ERROR is empty on
    // success. Otherwise an abort is reported as ABORTED_BY_USER, and any other outcome, including
    // an unfinished load, as READ_ERROR.
    const bool success = state->isFinished && !state->isAborted && !state->isFailed;
    Parameters parameters;
    parameters["SUCCESS"] = flag(success);
    // YES when the load recorded at least one invalid path that was mapped to an updated one.
    parameters["LOST_FILES"] = flag(!state->invalidPath2updatedPath.empty());
    parameters["ERROR"] = success ? "" : (state->isAborted ? "ABORTED_BY_USER" : "READ_ERROR");
    send("OPEN_PROJECT", parameters);
}

void Controller::TrackingHelper::fileOpened(const Media::File* file)
{
    if (!ready() || !file)
        return;
    Parameters parameters;
    // The duration is the end of the main range, which is 0 when the file has no composition. The
    // size is in whole mebibytes, cast to int.
    parameters["DURATION"] = S(rangeEnd(file->composition));
    parameters["SIZE"] = S(static_cast<int>(mebibytes(file->size)));
    parameters["FILE_EXTENSION"] = StoryHelper::fileExtension(file);
    parameters["INPUT_FORMAT"] = file->format;
    parameters["INPUT_VIDEO_TRACK_COUNT"] = S(static_cast<int>(file->videoTracks.size()));
    parameters["INPUT_AUDIO_TRACK_COUNT"] = S(static_cast<int>(file->audioTracks.size()));
    // Codec keys are numbered from 0 separately for video and audio. A null track still uses up an
    // index and sends an empty codec, so the numbers always match the track counts above.
    int index = 0;
    for (const Media::File::Track::Video* track : file->videoTracks)
        parameters[S("INPUT_VIDEO_CODEC_%1", index++)] = track ? track->codecId : std::string();
    index = 0;
    for (const Media::File::Track::Audio* track : file->audioTracks)
        parameters[S("INPUT_AUDIO_CODEC_%1", index++)] = track ? track->codecId : std::string();
    send("FILE_ADDED", parameters);
}

void Controller::TrackingHelper::fileFailed(const Media::File* file)
{
    if (!ready() || !file)
        return;
    Parameters parameters;
    parameters["FILE_EXTENSION"] = StoryHelper::fileExtension(file);
    send("FILE_NOT_OPEN", parameters);
}

void Controller::TrackingHelper::exportClicked(const Story::Object* story)
{
    if (!ready() || !story)
        return;
    Parameters parameters;
    parameters["VIDEOFILES_COUNT"] = S(StoryHelper::storyVideoFileCount(story));
    parameters["AUDIOFILES_COUNT"] = S(StoryHelper::storyAudioFileCount(story));
    parameters["SEGMENTS_COUNT"] = S(static_cast<int>(story->parts.size()));
    parameters["PROJECT_DURATION"] = S(rangeEnd(story->storyComposition));
    parameters["TRANSITIONS"] = flag(story->transitionsDescription.hasTransitions);
    parameters["SPLIT"] = flag(StoryHelper::storyHasSplit(story));
    parameters["ENHANCE"] = flag(StoryHelper::storyHasAnyEnhance(story));
    parameters["ROTATE"] = flag(StoryHelper::storyHasRotate(story));
    parameters["SPEED"] = flag(StoryHelper::storyHasSpeed(story));
    parameters["STOCK_FILE_ADDED"] = flag(StoryHelper::storyHasResourceMusic(story));
    send("EXPORT_CLICKED", parameters);
}

namespace {

// Output settings shared by the export-started and export-failed events.
void outputParameters(const Story::ExportState* state, Zolvex::Tracking::EventParameters& parameters)
{
    parameters["PRESET_ID"] = state->presetId;
    parameters["OUTPUT_VIDEO_CODEC"] = state->videoCodecId;
    parameters["OUTPUT_AUDIO_CODEC"] = state->audioCodecId;
    parameters["OUTPUT_FORMAT"] = state->formatId;
}

} // namespace

void Controller::TrackingHelper::exportStarted(const Story::ExportState* state)
{
    if (!ready() || !state)
        return;
    Parameters parameters;
    outputParameters(state, parameters);
    parameters["WIDTH_HEIGHT"] = S(state->width) + "x" + S(state->height);
    // The estimated size is reported in whole mebibytes, using the truncating division above.
    parameters["ESTIMATED_SIZE"] = S(mebibytes(state->estimatedSize));
    send("EXPORT_STARTED", parameters);
}

void Controller::TrackingHelper::exportFailed(const Story::ExportState* state)
{
    if (!ready() || !state)
        return;
    Parameters parameters;
    outputParameters(state, parameters);
    send("EXPORT_FAILED", parameters);
}

void Controller::TrackingHelper::exportFinished(const Story::ExportState* state)
{
    if (!ready() || !state)
        return;
    Parameters parameters;
    // EXPORT_FINISHED is also sent for aborted exports, and ABORTED tells the two cases apart.
    parameters["ABORTED"] = flag(state->isAborted);
    parameters["EXPORT_TIME"] = S(state->elapsedTime);
    send("EXPORT_FINISHED", parameters);
}

} // namespace Statistics

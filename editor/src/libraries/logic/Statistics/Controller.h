/*
 * Declares the statistics agent and the four nested helpers it owns through raw pointers.
 * SettingsHelper watches the settings managers and keeps consent. StateHelper and StoryHelper turn
 * load, export, save-ready and media-file changes into calls on TrackingHelper, which holds the
 * tracker and sends events. The helpers reach one another only through the controller's accessors,
 * so the controller must outlive them all. SettingsHelper and TrackingHelper each defer work
 * through a Scheduler of their own.
 */
#pragma once

// Usage statistics: the editor's starts, changed preferences, new and opened
// projects, media files that open or fail and exports, as named events for
// the usage tracker, sent only while the user allows it ("sendStatistics").
// The controller only observes; it never changes a record or publishes.
//
// Consent is read at start-up; the user's withdrawal takes effect at once
// (no event is sent after it), while a consent given later waits for the
// next start.

#include "Media/View.h"
#include "Message/Commands.h"
#include "Message/Message.h"
#include "Story/View.h"
#include "libraries/logic/Scheduler.h"

#include <Zolvex/App/ISettingsManager.h>
#include <Zolvex/Tracking/ApplicationTracker.h>

#include <QString>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <atomic>
#include <functional>
#include <string>

namespace Statistics {

class Controller : public Message::Details::Agent
{
public:
    // TrackingHelper stores this source. The default constructor passes applicationTracker, which
    // also sets the factory's consent.
    typedef std::function<boost::intrusive_ptr<Zolvex::Tracking::IApplicationTracker>()> TrackerSource;

    // Uses the application's tracker.
    Controller();
    // Uses the tracker the source gives (tests).
    explicit Controller(TrackerSource source);
    ~Controller();

    // Copying is deleted because the destructor deletes the helpers: a copy holding the same
    // pointers would delete them twice.
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    class SettingsHelper;
    class TrackingHelper;
    class StoryHelper;
    class StateHelper;

    // SettingsHelper, for one, stops tracking through trackingHelper(). These return null once the
    // destructor has deleted the helpers.
    SettingsHelper* settingsHelper() const { return settings; }
    TrackingHelper* trackingHelper() const { return tracking; }
    StoryHelper* storyHelper() const { return story; }

private:
    SettingsHelper* settings = nullptr;
    TrackingHelper* tracking = nullptr;
    StoryHelper* story = nullptr;
    StateHelper* state = nullptr;
};

// Observes the application and product settings managers, and registers only once when both are
// the same object. Only bool and string changes lead anywhere; every other kind is ignored.
class Controller::SettingsHelper : public Zolvex::App::ISettingsManagerObserver
{
public:
    explicit SettingsHelper(Controller* controller);
    ~SettingsHelper() override;

    void SettingChangedBool(const std::string& key, bool value, const boost::optional<bool>& previous) override;
    void SettingChangedInt(const std::string&, int, const boost::optional<int>&) override {}
    void SettingChangedString(const std::string& key, const std::string& value,
                              const boost::optional<std::string>& previous) override;
    void SettingChangedByteArray(const std::string&, const std::vector<unsigned char>&,
                                 const boost::optional<std::vector<unsigned char>>&) override {}
    void SettingChangedInt64(const std::string&, long long, const boost::optional<long long>&) override {}
    void SettingChangedDouble(const std::string&, double, const boost::optional<double>&) override {}

    // Stops tracking when consent is gone. Otherwise it sends a settings event only when the
    // language, update checking or new-project-dialog value differs from the stored one.
    void maybeTrackSettings();

    const std::string& language() const { return storedLanguage; }
    bool updateChecking() const { return storedUpdateCheck; }
    bool showNewProjectDialog() const { return storedShowNewProject; }
    // Atomic, so a read on another thread sees a withdrawal made by a settings callback without a
    // lock.
    bool consent() const { return consentGiven.load(); }

private:
    void request();

    Controller* controller;
    // Bound to maybeTrackSettings. Change callbacks post events to it rather than calling that
    // method directly.
    Scheduler<SettingsHelper> scheduler;
    std::string storedLanguage;
    // These defaults hold only when no application settings manager exists; otherwise the
    // constructor reads the settings.
    bool storedUpdateCheck = true;
    bool storedShowNewProject = true;
    // Stays false when there is no application settings manager, so no settings event is ever sent
    // then.
    std::atomic<bool> consentGiven{false};
    boost::shared_ptr<Zolvex::App::ISettingsManager> appSettings;
    // May be the very same object as appSettings.
    boost::shared_ptr<Zolvex::App::ISettingsManager> productSettings;
};

// Holds the tracker and sends named events. isActive is true exactly while a tracker is held.
class Controller::TrackingHelper
{
public:
    TrackingHelper(Controller* controller, TrackerSource source);
    ~TrackingHelper();

    void delayedInit();
    // Consent withdrawn: finish with the tracker and send nothing more.
    void stop();

    bool isActive() const { return tracker != nullptr; }

    void start();
    void settings();
    void projectCreated(const Story::Object* story);
    void projectOpened(const Story::LoadState* state);
    void fileOpened(const Media::File* file);
    void fileFailed(const Media::File* file);
    void exportClicked(const Story::Object* story);
    void exportStarted(const Story::ExportState* state);
    void exportFailed(const Story::ExportState* state);
    void exportFinished(const Story::ExportState* state);

    // The three number formatters.
    template <class T>
    static std::string S(const T& value);
    static std::string S(const char* pattern, const int& value);

private:
    typedef Zolvex::Tracking::EventParameters Parameters;
    bool ready() const;
    void send(const std::string& name, const Parameters& parameters);

    Controller* controller;
    TrackerSource source;
    boost::intrusive_ptr<Zolvex::Tracking::IApplicationTracker> tracker;
    Scheduler<TrackingHelper> scheduler;
};

// Follows the parts and audio parts of stories and observes each media file a part comes to use,
// so that open and fail changes reach tracking. The static helpers measure a story and keep no
// state.
class Controller::StoryHelper : public Story::View, public Media::View<Media::File>
{
public:
    explicit StoryHelper(Controller* controller);
    ~StoryHelper();

    static std::string fileExtension(const Media::File* file);
    static int storyVideoFileCount(const Story::Object* story);
    static int storyAudioFileCount(const Story::Object* story);
    static bool storyHasSplit(const Story::Object* story);
    static bool storyHasAnyEnhance(const Story::Object* story);
    static bool storyHasRotate(const Story::Object* story);
    static bool storyHasSpeed(const Story::Object* story);
    static bool storyHasResourceMusic(const Story::Object* story);

protected:
    void partChanged(const Story::Part* part, const Story::Part* old, const Story::Part* now) override;
    void fileChanged(const Media::File* file, const Media::File* old, const Media::File* now) override;

private:
    Controller* controller;
    // Set only around fileObserve in partChanged; fileChanged ignores every call made while it is
    // set.
    bool observingNow = false;
};

// Turns SaveLoad ready messages, load-state removals and export-state changes into tracking calls.
class Controller::StateHelper : public Story::Details::LoadStateViewBase,
                                public Story::Details::ExportStateViewBase,
                                public Message::Subscriber<State::SaveLoad<Story::Object>>
{
public:
    explicit StateHelper(Controller* controller);
    ~StateHelper();

    void notify(const State::SaveLoad<Story::Object>& message) override;

protected:
    void loadStateRemoved(const Story::LoadState* state) override;
    void exportStateAdded(const Story::ExportState* state) override;
    void exportStateChanged(const Story::ExportState* state, const Story::ExportState* old) override;

private:
    Controller* controller;
};

// arg with field width 0 and base 10 gives plain decimal text without padding, e.g. 42 becomes
// "42".
template <class T>
std::string Controller::TrackingHelper::S(const T& value)
{
    return QString("%1").arg(value, 0, 10).toUtf8().toStdString();
}

} // namespace Statistics

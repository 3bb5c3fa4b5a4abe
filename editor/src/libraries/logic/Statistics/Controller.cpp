/*
 * Builds the statistics controller and its four helpers, choosing where the tracker comes from.
 * The default constructor passes a function that first sets the factory's consent from the
 * application's statistics setting and then returns the application tracker. The destructor
 * deletes each helper and clears its pointer.
 */
#include "libraries/logic/Statistics/Controller.h"

#include <Zolvex/App/Application.h>

namespace Statistics {

namespace {

// The application's tracker, which itself records nothing once the user's
// store says no.
boost::intrusive_ptr<Zolvex::Tracking::IApplicationTracker> applicationTracker()
{
    typedef Zolvex::Tracking::ApplicationTrackerFactory Factory;
    // Without an application instance, consent is left as the factory already had it, and the
    // tracker is still returned.
    if (const Zolvex::App::Application* app = Zolvex::App::Application::Instance())
        Factory::SetConsentFromSettings(app->GetSettingsManager(), Zolvex::App::ISettingsManager::KEY_STATISTICS,
                                        true);
    return Factory::GetApplicationTracker();
}

} // namespace

Controller::Controller()
    : Controller(&applicationTracker)
{
}

Controller::Controller(TrackerSource source)
    : Message::Details::Agent("Statistics::Controller")
{
    settings = new SettingsHelper(this);
    tracking = new TrackingHelper(this, std::move(source));
    story = new StoryHelper(this);
    state = new StateHelper(this);
}

Controller::~Controller()
{
    delete tracking;
    tracking = nullptr;
    delete settings;
    settings = nullptr;
    delete story;
    story = nullptr;
    delete state;
    state = nullptr;
}

} // namespace Statistics

/*
 * Binds the recorder's three system-wide hotkeys to the main controller. The constructor reads
 * their portable-text sequences from the general settings and registers each one with the shared
 * App hotkey service, and the destructor unregisters them. Each setter re-registers one hotkey
 * under its new sequence and writes its text back to the settings, so the service and the settings
 * stay in step. The triggered handlers are bound to this object. Each one first checks that the
 * hotkey fired is its own, then sends a start/stop, pause/resume or screenshot command to the
 * controller as Hotkey.
 */
#include "ApplicationController/GlobalHotkeyManager.h"
#include "Utils/GuardedCall.h"

#include "ApplicationController/IMainController.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"

#include <Zolvex/Exception>

#include <boost/bind/bind.hpp>
#include <boost/throw_exception.hpp>

#include <list>

namespace Zolvex {
namespace Pindrel {

namespace {

typedef Zolvex::App::GlobalHotkeyManager Service;

// Turns the service's collision map, keyed by hotkey, into one keyed by key sequence. If two
// hotkeys share a sequence they become a single entry, and the value of the one visited last wins.
std::map<QKeySequence, int> ToSequences(const Service::CollisionMap& collisions)
{
    std::map<QKeySequence, int> result;
    for (const auto& entry : collisions)
        result[entry.first.GetKeySequence()] = entry.second;
    return result;
}

} // namespace

GlobalHotkeyManager::GlobalHotkeyManager(IMainController* controller)
    : m_controller(controller)
    , m_startStop(QStringLiteral("captureStartStop"), QKeySequence())
    , m_pauseResume(QStringLiteral("capturePauseResume"), QKeySequence())
    , m_screenshot(QStringLiteral("takeScreenshot"), QKeySequence())
{
    // Checked once here because every handler and setter later dereferences m_controller without a
    // check.
    if (!m_controller)
        BOOST_THROW_EXCEPTION(Zolvex::AddStack("Invalid application controller"));

    boost::shared_ptr<IGeneralSettingsController> settings =
        m_controller->GetUserSettingsController()->GetGeneralSettingsController();
    // Sequences are stored as portable text, which is the form the setters write back. An empty
    // setting yields an empty sequence.
    const QKeySequence startStop =
        QKeySequence::fromString(settings->GetGlobalHotkeyStartStopCapture(), QKeySequence::PortableText);
    const QKeySequence pauseResume =
        QKeySequence::fromString(settings->GetGlobalHotkeyPauseResumeCapture(), QKeySequence::PortableText);
    const QKeySequence screenshot =
        QKeySequence::fromString(settings->GetGlobalHotkeyTakeScreenshot(), QKeySequence::PortableText);
    m_startStop.SetKeySequence(startStop);
    m_pauseResume.SetKeySequence(pauseResume);
    m_screenshot.SetKeySequence(screenshot);

    using boost::placeholders::_1;
    Service* service = Service::GetInstance();
    // Each callback holds this raw pointer, so all three registrations must be gone before the
    // object dies; the destructor removes them.
    service->RegisterHotkey(m_startStop, boost::bind(&GlobalHotkeyManager::TriggeredStartStopHandler, this, _1), true);
    service->RegisterHotkey(m_pauseResume, boost::bind(&GlobalHotkeyManager::TriggeredPauseResumeHandler, this, _1),
                            true);
    service->RegisterHotkey(m_screenshot, boost::bind(&GlobalHotkeyManager::TriggeredTakeScreenshotHandler, this, _1),
                            true);
}

// Unregisters the same three hotkey objects that were registered, with the sequences they hold
// now.
GlobalHotkeyManager::~GlobalHotkeyManager()
{
    Service* service = Service::GetInstance();
    service->UnregisterHotkey(m_startStop);
    service->UnregisterHotkey(m_pauseResume);
    service->UnregisterHotkey(m_screenshot);
}

QKeySequence GlobalHotkeyManager::GetStartStopKeySequence() const
{
    return m_startStop.GetKeySequence();
}

QKeySequence GlobalHotkeyManager::GetPauseResumeKeySequence() const
{
    return m_pauseResume.GetKeySequence();
}

QKeySequence GlobalHotkeyManager::GetTakeScreenshotKeySequence() const
{
    return m_screenshot.GetKeySequence();
}

void GlobalHotkeyManager::SetStartStopKeySequence(const QKeySequence& sequence)
{
    Service* service = Service::GetInstance();
    // The old registration is removed while m_startStop still holds the old sequence. The new
    // sequence is then registered and only afterwards saved to the settings.
    service->UnregisterHotkey(m_startStop);
    m_startStop.SetKeySequence(sequence);
    service->RegisterHotkey(m_startStop,
                            boost::bind(&GlobalHotkeyManager::TriggeredStartStopHandler, this, boost::placeholders::_1),
                            true);
    // Saved as portable text so that the constructor can parse it back at the next start.
    m_controller->GetUserSettingsController()->GetGeneralSettingsController()->SetGlobalHotkeyStartStopCapture(
        sequence.toString(QKeySequence::PortableText));
}

void GlobalHotkeyManager::SetPauseResumeKeySequence(const QKeySequence& sequence)
{
    Service* service = Service::GetInstance();
    service->UnregisterHotkey(m_pauseResume);
    m_pauseResume.SetKeySequence(sequence);
    service->RegisterHotkey(
        m_pauseResume, boost::bind(&GlobalHotkeyManager::TriggeredPauseResumeHandler, this, boost::placeholders::_1),
        true);
    m_controller->GetUserSettingsController()->GetGeneralSettingsController()->SetGlobalHotkeyPauseResumeCapture(
        sequence.toString(QKeySequence::PortableText));
}

void GlobalHotkeyManager::SetTakeScreenshotKeySequence(const QKeySequence& sequence)
{
    Service* service = Service::GetInstance();
    service->UnregisterHotkey(m_screenshot);
    m_screenshot.SetKeySequence(sequence);
    service->RegisterHotkey(
        m_screenshot, boost::bind(&GlobalHotkeyManager::TriggeredTakeScreenshotHandler, this, boost::placeholders::_1),
        true);
    m_controller->GetUserSettingsController()->GetGeneralSettingsController()->SetGlobalHotkeyTakeScreenshot(
        sequence.toString(QKeySequence::PortableText));
}

// Works on the whole service rather than on the three hotkeys held here.
void GlobalHotkeyManager::DisableHotkeys()
{
    Service::GetInstance()->DisableAllHotkeys();
}

void GlobalHotkeyManager::EnableHotkeys()
{
    Service::GetInstance()->EnableAllHotkeys();
}

std::map<QKeySequence, int> GlobalHotkeyManager::CheckCollision(const QKeySequence& startStop,
                                                                const QKeySequence& pauseResume,
                                                                const QKeySequence& screenshot) const
{
    // Two copies of the current hotkeys are built. The exclusions keep the sequences in use now,
    // and the candidates take the proposed ones.
    std::list<Zolvex::App::GlobalHotkey> exclusions{m_startStop, m_pauseResume, m_screenshot};
    std::list<Zolvex::App::GlobalHotkey> candidates{m_startStop, m_pauseResume, m_screenshot};
    // Relies on the candidates list keeping the initialiser order: start/stop, then pause/resume,
    // then screenshot.
    auto it = candidates.begin();
    (it++)->SetKeySequence(startStop);
    (it++)->SetKeySequence(pauseResume);
    it->SetKeySequence(screenshot);
    return ToSequences(Service::GetInstance()->CheckCollision(candidates, exclusions));
}

std::map<QKeySequence, int> GlobalHotkeyManager::CheckCollision() const
{
    const std::list<Zolvex::App::GlobalHotkey> none;
    // One empty list serves as both candidates and exclusions, so nothing is proposed and nothing
    // is excluded.
    return ToSequences(Service::GetInstance()->CheckCollision(none, none));
}

void GlobalHotkeyManager::TriggeredStartStopHandler(const Zolvex::App::GlobalHotkey& hotkey) const
{
    // Ignores any hotkey other than its own, so a callback invoked with another registration does
    // nothing.
    if (hotkey != m_startStop)
        return;
    // Called from the event loop: a recording the review window cannot show
    // is reported, it does not end the recorder.
    GuardedCall("GlobalHotkeyManager::TriggeredStartStopHandler", [this]() {
        // Toggles on IsCapturing. A press while recording stops the capture and keeps the project
        // (deleteProject is false); a press otherwise starts a new capture.
        if (m_controller->IsCapturing())
            m_controller->StopCapture(false, IMainController::Hotkey);
        else
            m_controller->StartCapture(IMainController::Hotkey);
    });
}

void GlobalHotkeyManager::TriggeredPauseResumeHandler(const Zolvex::App::GlobalHotkey& hotkey) const
{
    if (hotkey != m_pauseResume)
        return;
    // Ignored when nothing is recording. Otherwise it toggles on IsPaused. Unlike start/stop, this
    // handler is not wrapped in GuardedCall, so an exception from the controller reaches the
    // caller.
    if (!m_controller->IsCapturing())
        return;
    if (m_controller->IsPaused())
        m_controller->ResumeCapture(IMainController::Hotkey);
    else
        m_controller->PauseCapture(IMainController::Hotkey);
}

void GlobalHotkeyManager::TriggeredTakeScreenshotHandler(const Zolvex::App::GlobalHotkey& hotkey) const
{
    if (hotkey != m_screenshot)
        return;
    // Sent whatever the capture state is. It is also called outside GuardedCall.
    m_controller->TakeScreenshot(IMainController::Hotkey);
}

} // namespace Pindrel
} // namespace Zolvex

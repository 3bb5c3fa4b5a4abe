/*
 * Shows at most one feedback prompt per handler, choosing by a mode that alternates between runs.
 * The constructor reads the stored mode and at once saves the other one, so runs take turns. Mode
 * 1 prompts on quit or at the end of playback, and mode 2 prompts on conversion. The prompt texts
 * are registered with the application's prompt manager when missing.
 */
#include "ApplicationController/FeedbackHandler.h"

#include <Zolvex/App/Application.h>
#include <Zolvex/App/ISettingsManager.h>
#include <Zolvex/App/PromptManager.h>

#include <QCoreApplication>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

const std::string FeedbackHandler::FEEDBACK_DISPLAY_MODE = "Usage/feedback_display_mode";

namespace {

// Empty when no application object exists; callers then skip reading and writing.
boost::shared_ptr<Zolvex::App::ISettingsManager> Store()
{
    Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    return app ? app->GetSettingsManager() : boost::shared_ptr<Zolvex::App::ISettingsManager>();
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("Zolvex::Pindrel::FeedbackHandler", text);
}

// The three prompts this handler asks for, registered once per process.
void RegisterPrompts(Zolvex::App::PromptManager& prompts)
{
    const QString title = Tr("Your feedback");
    // There is no forum or support site: the prompts lead to the help page.
    if (!prompts.HasPrompt("first_feedback"))
        prompts.RegisterPrompt("first_feedback", title,
                               Tr("Thank you for using Zolvex Pindrel. Help > Help Topics shows what "
                                  "each part of the recorder does."));
    if (!prompts.HasPrompt("second_feedback"))
        prompts.RegisterPrompt("second_feedback", title,
                               Tr("You have watched your recording to the end. To keep only a part of it, "
                                  "drag the trim handles; Help > Help Topics tells more."));
    if (!prompts.HasPrompt("third_feedback"))
        prompts.RegisterPrompt("third_feedback", title,
                               Tr("Your recording is being converted. Help > Help Topics tells which "
                                  "format suits what."));
}

} // namespace

// Mode 1 is used when no store exists or the key is unset.
FeedbackHandler::FeedbackHandler() : m_shown(false), m_mode(1)
{
    if (boost::shared_ptr<Zolvex::App::ISettingsManager> store = Store())
        m_mode = store->GetInt(FEEDBACK_DISPLAY_MODE, 1);
    // Saved at once, so the next run alternates even if the destructor never runs: a stored 2
    // gives mode 2 now and 1 next time.
    StoreNextMode();
    if (Zolvex::App::Application* app = Zolvex::App::Application::Instance())
        if (boost::shared_ptr<Zolvex::App::PromptManager> prompts = app->GetPromptManager())
            RegisterPrompts(*prompts);
}

FeedbackHandler::~FeedbackHandler()
{
    // Writes the same value again, since m_mode does not change during the run.
    StoreNextMode();
}

void FeedbackHandler::StoreNextMode() const
{
    // Mode 1 stores 2; any other value, even an unexpected 5, stores 1.
    if (boost::shared_ptr<Zolvex::App::ISettingsManager> store = Store())
        store->SetInt(FEEDBACK_DISPLAY_MODE, m_mode == 1 ? 2 : 1);
}

void FeedbackHandler::OnQuit()
{
    if (m_mode == 1)
        ShowFeedbackPrompt("first_feedback");
}

void FeedbackHandler::OnPlaybackFinished()
{
    if (m_mode == 1)
        ShowFeedbackPrompt("second_feedback");
}

void FeedbackHandler::OnConversion()
{
    if (m_mode == 2)
        ShowFeedbackPrompt("third_feedback");
}

void FeedbackHandler::ShowFeedbackPrompt(const QString& id)
{
    // One prompt per handler: the first event to reach here wins.
    if (m_shown)
        return;
    // Set first: a refused or failing prompt still was this run's one prompt.
    m_shown = true;
    LOG(INFO) << "Feedback prompt " << id.toStdString();
    // Without an application or a prompt manager nothing is shown, yet the flag stays set.
    if (Zolvex::App::Application* app = Zolvex::App::Application::Instance())
        if (boost::shared_ptr<Zolvex::App::PromptManager> prompts = app->GetPromptManager())
            prompts->ShowPrompt(id);
}

} // namespace Pindrel
} // namespace Zolvex

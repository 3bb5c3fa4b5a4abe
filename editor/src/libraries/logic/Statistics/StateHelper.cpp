/*
 * Forwards story lifecycle notifications to the tracking helper. A removed load state counts as an
 * opened project, an added export state as an export click, and export-state changes as started,
 * failed or finished. A SaveLoad ready message carrying a story counts as a new project.
 */
#include "libraries/logic/Statistics/Controller.h"

namespace Statistics {

Controller::StateHelper::StateHelper(Controller* controller)
    : Message::Details::Agent(*controller)
    , controller(controller)
{
    Message::View<Story::LoadState>::subscribeObserverAdder();
    Message::View<Story::ExportState>::subscribeObserverAdder();
    Message::Details::Subscriber<Story::Object>::subscribe(nullptr);
}

Controller::StateHelper::~StateHelper() = default;

void Controller::StateHelper::notify(const State::SaveLoad<Story::Object>& message)
{
    // A project without a story (no story controller yet) has nothing to report.
    if (message.kind == State::SaveLoad<Story::Object>::ready && message.object)
        controller->trackingHelper()->projectCreated(message.object);
}

void Controller::StateHelper::loadStateRemoved(const Story::LoadState* state)
{
    controller->trackingHelper()->projectOpened(state);
}

void Controller::StateHelper::exportStateAdded(const Story::ExportState* state)
{
    controller->trackingHelper()->exportClicked(state->story);
}

void Controller::StateHelper::exportStateChanged(const Story::ExportState* state, const Story::ExportState* old)
{
    // Only the change from not started to started is sent; a change that leaves it started sends
    // nothing.
    if (state->isStarted && !old->isStarted)
        controller->trackingHelper()->exportStarted(state);
    if (state->isFinished && !old->isFinished) {
        // A finished export is reported either as failed or as finished, never as both.
        if (state->isFailed)
            controller->trackingHelper()->exportFailed(state);
        else
            controller->trackingHelper()->exportFinished(state);
    }
}

} // namespace Statistics

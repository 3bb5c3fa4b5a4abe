/*
 * Maps the recorder's action states onto menu entries. MenuAction wraps one entry of the menu bar,
 * ActionGroup switches several at once, and the constructor wires fixed menu and item numbers into
 * eight groups before entering Idle. Each SetState call passes eight block flags to ApplyState,
 * which records the state and runs the eight Block methods in order; five of them also store an
 * enabled flag read by the Is getters. StateGuard saves the current state, switches, and puts the
 * saved state back when destroyed.
 */
#include "ApplicationController/ActionController.h"

#include "ApplicationController/MainMenuBar.h"

#include <QPointer>
#include <boost/make_shared.hpp>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

// A switchable command target; ActionGroup holds these by shared pointer.
class ActionController::Action
{
public:
    virtual ~Action() {}
    virtual void SetEnabled(bool enabled) = 0;
};

namespace {

// One menu entry. The menu bar may go before the controller; the entry then
// stops being touched while the flags keep working.
class MenuAction : public ActionController::Action
{
public:
    MenuAction(MainMenuBar* bar, IMenuBarController::MainItem menu, int item)
        : m_bar(bar), m_menu(menu), m_item(item)
    {
    }

    static boost::shared_ptr<MenuAction> Create(MainMenuBar* bar, IMenuBarController::MainItem menu, int item)
    {
        return boost::make_shared<MenuAction>(bar, menu, item);
    }

    void SetEnabled(bool enabled) override
    {
        // QPointer becomes null when the menu bar is destroyed, so the entry is then skipped.
        if (m_bar)
            static_cast<IMenuBarController*>(m_bar.data())->SetEnabled(m_menu, m_item, enabled);
    }

private:
    QPointer<MainMenuBar> m_bar;
    IMenuBarController::MainItem m_menu;
    int m_item;
};

} // namespace

void ActionController::ActionGroup::AddAction(boost::shared_ptr<Action> action)
{
    m_actions.push_back(action);
}

void ActionController::ActionGroup::SetEnabled(bool enabled)
{
    for (const boost::shared_ptr<Action>& action : m_actions)
        action->SetEnabled(enabled);
}

// The flags start true only until SetStateIdle at the end recomputes them.
ActionController::ActionController(MainMenuBar* bar)
    : m_state(Idle),
      m_propertyDialogEnabled(true),
      m_startCaptureEnabled(true),
      m_stopCaptureEnabled(true),
      m_takeScreenshotEnabled(true),
      m_openProjectEnabled(true),
      m_propertyDialog(new ActionGroup),
      m_changeCaptureEffects(new ActionGroup),
      m_startCapture(new ActionGroup),
      m_stopCapture(new ActionGroup),
      m_selectCaptureArea(new ActionGroup),
      m_takeScreenshot(new ActionGroup),
      m_hidePNM(new ActionGroup),
      m_openProject(new ActionGroup)
{
    const IMenuBarController::MainItem app = IMenuBarController::ApplicationMenu;
    const IMenuBarController::MainItem capture = IMenuBarController::CaptureMenu;
    const IMenuBarController::MainItem effects = IMenuBarController::EffectsMenu;

    // Item numbers are the positions that the menu bar's SetEnabled receives for that menu, so
    // they must follow its layout.
    m_hidePNM->AddAction(MenuAction::Create(bar, app, 8));
    m_propertyDialog->AddAction(MenuAction::Create(bar, app, 1));
    // Effects entries 1 and 3 are not in the group and are never switched here.
    for (int item : {0, 2, 4, 5, 6})
        m_changeCaptureEffects->AddAction(MenuAction::Create(bar, effects, item));
    m_startCapture->AddAction(MenuAction::Create(bar, capture, 2));
    m_stopCapture->AddAction(MenuAction::Create(bar, capture, 3));
    m_selectCaptureArea->AddAction(MenuAction::Create(bar, capture, 0));
    m_takeScreenshot->AddAction(MenuAction::Create(bar, capture, 4));
    m_openProject->AddAction(MenuAction::Create(bar, capture, 6));

    // Runs last, after every group is filled, so menu and flags agree from the start: Stop Capture
    // is grey and the rest are enabled.
    SetStateIdle();
}

ActionController::~ActionController()
{
}

void ActionController::SetState(State s)
{
    // Other values leave the state and the menus unchanged.
    switch (s)
    {
    case Idle: SetStateIdle(); break;
    case Capture: SetStateCapture(); break;
    case Preview: SetStatePreview(); break;
    case Convert: SetStateConvert(); break;
    case ModalBlock: SetStateModalBlock(); break;
    default: break;
    }
}

// Block values in the order PropertyDialog, ChangeCaptureEffects,
// StartCapture, StopCapture, SelectCaptureArea, TakeScreenshot, HidePNM,
// OpenProject.
void ActionController::ApplyState(State s, const bool (&blocks)[8])
{
    // Recorded first, so GetState already reports the new state while the Block calls run.
    m_state = s;
    BlockPropertyDialog(blocks[0]);
    BlockChangeCaptureEffects(blocks[1]);
    BlockStartCapture(blocks[2]);
    BlockStopCapture(blocks[3]);
    BlockSelectCaptureArea(blocks[4]);
    BlockTakeScreenshot(blocks[5]);
    BlockHidePNM(blocks[6]);
    BlockOpenProject(blocks[7]);
}

void ActionController::SetStateIdle()
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    // Idle: everything except Stop Capture is available.
    ApplyState(Idle, {false, false, false, true, false, false, false, false});
}

void ActionController::SetStateCapture()
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    // Capture: only Stop Capture and Take Screenshot stay available.
    ApplyState(Capture, {true, true, true, false, true, false, true, true});
}

void ActionController::SetStatePreview()
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    // Preview: Stop Capture, area selection and screenshots are greyed.
    ApplyState(Preview, {false, false, false, true, true, true, false, false});
}

void ActionController::SetStateConvert()
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    // Convert: only the property dialog, the effects and HidePNM stay available.
    ApplyState(Convert, {false, false, true, true, true, true, false, true});
}

void ActionController::SetStateModalBlock()
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    // Everything is greyed while a modal step runs.
    ApplyState(ModalBlock, {true, true, true, true, true, true, true, true});
}

void ActionController::BlockPropertyDialog(bool block)
{
    VLOG(31) << __PRETTY_FUNCTION__ << ": " << "block=" << block;
    // The flag and the menu change together, so a handler's check matches whether the entry is
    // grey.
    m_propertyDialogEnabled = !block;
    m_propertyDialog->SetEnabled(!block);
}

void ActionController::BlockChangeCaptureEffects(bool block)
{
    VLOG(31) << __PRETTY_FUNCTION__ << ": " << "block=" << block;
    // No flag is kept for this group; only the menu entries change.
    m_changeCaptureEffects->SetEnabled(!block);
}

void ActionController::BlockStartCapture(bool block)
{
    VLOG(31) << __PRETTY_FUNCTION__ << ": " << "block=" << block;
    m_startCaptureEnabled = !block;
    m_startCapture->SetEnabled(!block);
}

void ActionController::BlockStopCapture(bool block)
{
    VLOG(31) << __PRETTY_FUNCTION__ << ": " << "block=" << block;
    m_stopCaptureEnabled = !block;
    m_stopCapture->SetEnabled(!block);
}

void ActionController::BlockSelectCaptureArea(bool block)
{
    VLOG(31) << __PRETTY_FUNCTION__ << ": " << "block=" << block;
    m_selectCaptureArea->SetEnabled(!block);
}

void ActionController::BlockTakeScreenshot(bool block)
{
    VLOG(31) << __PRETTY_FUNCTION__ << ": " << "block=" << block;
    m_takeScreenshotEnabled = !block;
    m_takeScreenshot->SetEnabled(!block);
}

void ActionController::BlockHidePNM(bool block)
{
    VLOG(31) << __PRETTY_FUNCTION__ << ": " << "block=" << block;
    m_hidePNM->SetEnabled(!block);
}

void ActionController::BlockOpenProject(bool block)
{
    VLOG(31) << __PRETTY_FUNCTION__ << ": " << "block=" << block;
    m_openProjectEnabled = !block;
    m_openProject->SetEnabled(!block);
}

boost::shared_ptr<ActionController::StateGuard> ActionController::CreateModalBlockGuard()
{
    // Shared, so several holders can keep one guard; the state comes back when the last copy goes.
    return boost::make_shared<StateGuard>(*this, ModalBlock);
}

ActionController::StateGuard::StateGuard(ActionController& controller, State newState)
    : m_controller(controller), m_oldState(controller.m_state)
{
    LOG(INFO) << __PRETTY_FUNCTION__ << ": " << "create state guard OldState=" << static_cast<int>(m_oldState)
              << ", newState=" << static_cast<int>(newState);
    // Runs after m_oldState was captured in the initializer list, so the guard saves the state
    // that was current before this switch.
    m_controller.SetState(newState);
}

ActionController::StateGuard::~StateGuard()
{
    LOG(INFO) << __PRETTY_FUNCTION__ << ": " << "resore state " << static_cast<int>(m_oldState);
    // Puts back the saved state, not the one current now. With guard A (old Idle) made and then
    // guard B (old ModalBlock), releasing A before B leaves ModalBlock.
    m_controller.SetState(m_oldState);
}

} // namespace Pindrel
} // namespace Zolvex

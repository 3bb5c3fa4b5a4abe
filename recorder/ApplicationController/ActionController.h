// Which recorder commands are available at each moment: five action states,
// each enabling or greying eight groups of menu entries. Five groups also keep
// an enabled flag that the command handlers check, so that a command arriving
// by a shortcut, a file-open event or the error path is refused exactly when
// its menu entry is grey. GUI thread only.
#pragma once

#include <boost/scoped_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <vector>

namespace Zolvex {
namespace Pindrel {

class MainMenuBar;

class ActionController
{
public:
    enum State
    {
        Idle = 0,
        Capture = 1,
        Preview = 2,
        Convert = 3,
        ModalBlock = 4,
    };

    // Switches the controller to `newState` for its own lifetime and then puts
    // back exactly the state that was current when it was made. Guards do not
    // stack: release them in reverse order to unwind.
    class StateGuard
    {
    public:
        StateGuard(ActionController& controller, State newState);
        ~StateGuard();

        StateGuard(const StateGuard&) = delete;
        StateGuard& operator=(const StateGuard&) = delete;

    private:
        ActionController& m_controller;
        State m_oldState;
    };

    class Action;

    class ActionGroup
    {
    public:
        void AddAction(boost::shared_ptr<Action> action);
        void SetEnabled(bool enabled);

    private:
        std::vector<boost::shared_ptr<Action> > m_actions;
    };

    // The menu bar must already hold its menus; it is not owned and may be
    // destroyed first.
    explicit ActionController(MainMenuBar* bar);
    ~ActionController();

    ActionController(const ActionController&) = delete;
    ActionController& operator=(const ActionController&) = delete;

    // Values above ModalBlock are ignored.
    void SetState(State s);
    void SetStateIdle();
    void SetStateCapture();
    void SetStatePreview();
    void SetStateConvert();
    void SetStateModalBlock();

    void BlockPropertyDialog(bool block);
    void BlockChangeCaptureEffects(bool block);
    void BlockStartCapture(bool block);
    void BlockStopCapture(bool block);
    void BlockSelectCaptureArea(bool block);
    void BlockTakeScreenshot(bool block);
    void BlockHidePNM(bool block);
    void BlockOpenProject(bool block);

    bool IsPropertyDialogEnabled() const { return m_propertyDialogEnabled; }
    bool IsStartCaptureEnabled() const { return m_startCaptureEnabled; }
    bool IsStopCaptureEnabled() const { return m_stopCaptureEnabled; }
    bool IsTakeScreenshotEnabled() const { return m_takeScreenshotEnabled; }
    bool IsOpenProjectEnabled() const { return m_openProjectEnabled; }
    State GetState() const { return m_state; }

    // Held while a modal window, the area selection or a screenshot runs; the
    // previous state returns when the last copy is released.
    boost::shared_ptr<StateGuard> CreateModalBlockGuard();

private:
    void ApplyState(State s, const bool (&blocks)[8]);

    State m_state;
    bool m_propertyDialogEnabled;
    bool m_startCaptureEnabled;
    bool m_stopCaptureEnabled;
    bool m_takeScreenshotEnabled;
    bool m_openProjectEnabled;
    boost::scoped_ptr<ActionGroup> m_propertyDialog;
    boost::scoped_ptr<ActionGroup> m_changeCaptureEffects;
    boost::scoped_ptr<ActionGroup> m_startCapture;
    boost::scoped_ptr<ActionGroup> m_stopCapture;
    boost::scoped_ptr<ActionGroup> m_selectCaptureArea;
    boost::scoped_ptr<ActionGroup> m_takeScreenshot;
    boost::scoped_ptr<ActionGroup> m_hidePNM;
    boost::scoped_ptr<ActionGroup> m_openProject;
};

} // namespace Pindrel
} // namespace Zolvex

// The review window as the main controller drives it: a finished recording
// is handed to it, and it is asked before a new recording hides it.
#pragma once

#include <boost/shared_ptr.hpp>

class QWidget;

namespace Zolvex {
namespace Pindrel {

class IConvertationSettingsController;
class IMainController;
class IProject;

class IEditorWindow
{
public:
    virtual ~IEditorWindow() {}

    // False while a conversion runs: the window stays.
    virtual bool HideIfAllowed() = 0;
    // While a recording is being saved: asks whether to stop saving and
    // quit. False when the user keeps it going; true when nothing runs.
    virtual bool ConfirmQuit() = 0;
    virtual void SetConvertationSettingsController(boost::shared_ptr<IConvertationSettingsController> c) = 0;
    // Throws for a project it cannot show.
    virtual void SetMediaProject(boost::shared_ptr<IProject> project) = 0;
    virtual boost::shared_ptr<IProject> GetMediaProject() const = 0;
    virtual void SetTakenScreenshotsCount(int count) = 0;
    // False while the recording shown is still being written: saved or
    // edited then, it would come out cut short.
    virtual void SetRecordingComplete(bool complete) = 0;
    virtual void ShowAutoSaveNotification() = 0;
    virtual void SetWindowVisible(bool visible) = 0;
    virtual bool IsWindowVisible() const = 0;
    // The window itself, to become the active window; may be null.
    virtual QWidget* Widget() = 0;
};

} // namespace Pindrel
} // namespace Zolvex

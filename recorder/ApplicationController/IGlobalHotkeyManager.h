// What the preferences dialog needs of the recorder's global hotkeys.
#pragma once

#include <QKeySequence>
#include <map>

namespace Zolvex {
namespace Pindrel {

class IGlobalHotkeyManager
{
public:
    // Kinds of collision of a candidate sequence.
    enum Collision
    {
        CollisionApplication = 0,
        CollisionSystem = 1,
    };

    virtual ~IGlobalHotkeyManager() {}

    virtual QKeySequence GetStartStopKeySequence() const = 0;
    virtual QKeySequence GetPauseResumeKeySequence() const = 0;
    virtual QKeySequence GetTakeScreenshotKeySequence() const = 0;

    // Re-register the hotkey with the new sequence and store its text in the settings.
    virtual void SetStartStopKeySequence(const QKeySequence& sequence) = 0;
    virtual void SetPauseResumeKeySequence(const QKeySequence& sequence) = 0;
    virtual void SetTakeScreenshotKeySequence(const QKeySequence& sequence) = 0;

    // Each colliding sequence mapped to its kind; the manager's own current
    // hotkeys never count as colliding with the candidates.
    virtual std::map<QKeySequence, int> CheckCollision(const QKeySequence& startStop,
                                                       const QKeySequence& pauseResume,
                                                       const QKeySequence& screenshot) const = 0;
};

} // namespace Pindrel
} // namespace Zolvex

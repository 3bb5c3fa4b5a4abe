// The opening of a recording from disk while what it holds is read aside
// (reading a recording a killed recorder left may take long): no key or
// click reaches the recorder's own windows meanwhile (a box or dialog it
// shows is answered as ever), a small progress window with Cancel (and
// Escape) shows once it takes more than a moment, and a start of a
// recording that comes meanwhile ends the opening and is made after it.
// GUI thread only.
#pragma once

#include "ApplicationController/IMainController.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QEventLoop;
class QProgressDialog;
class QTimer;

namespace Zolvex {
namespace Pindrel {

class RecordingOpening : public QObject
{
public:
    enum Outcome
    {
        Going,     // not ended yet
        Read,      // the reading aside is done
        Canceled,  // by the user, in the progress window
        StartCame, // a start of a recording came
        Quit,      // the program is ending
    };

    // `folder`: the recording as the user chose it.
    explicit RecordingOpening(const QString& folder);
    ~RecordingOpening() override;

    RecordingOpening(const RecordingOpening&) = delete;
    RecordingOpening& operator=(const RecordingOpening&) = delete;

    // Runs `work` on a thread of its own while this one goes on with its
    // events, until it is done or the opening ends otherwise; `then` is
    // called once, as it ends, with the answer when it was done (false when
    // not). `work` is handed the flag that is set when the opening ends: it
    // must stop soon after. `then` runs from whatever loop runs then (a
    // box's, say), so that a box left up does not hold the opening; this
    // returns once that loop has returned too.
    void ReadAside(std::function<bool(const std::atomic<bool>& cancel)> work, std::function<void(bool)> then);
    Outcome GetOutcome() const { return m_outcome; }

    // A start that came while the opening went on: a reading aside ends at
    // once, and the review window must not be shown; the start is the
    // caller's to make once the opening is over.
    void TakeStart(IMainController::ActionSender sender);
    bool HasStart() const { return m_hasStart; }
    IMainController::ActionSender GetStart() const { return m_start; }

    // Lets keys and clicks through again; the opening takes no start after it.
    void Finish();
    bool IsFinished() const { return m_finished; }

    // Waits at most `limit` for readings that were left to end aside (the
    // program is ending); a reading stuck in the system is left behind.
    static void WaitForReadingsAside(std::chrono::milliseconds limit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Aside;
    void End(Outcome why);
    // What ends the opening, however it ends: once.
    void Conclude();
    void ShowProgress();
    void HideProgress();

    QString m_folder;
    std::shared_ptr<Aside> m_aside;
    std::function<void(bool)> m_then;
    bool m_concluded = false;
    QEventLoop* m_loop = nullptr;
    QTimer* m_moment = nullptr;
    QProgressDialog* m_progress = nullptr;
    bool m_cursorPushed = false;
    Outcome m_outcome = Going;
    bool m_hasStart = false;
    IMainController::ActionSender m_start = IMainController::Bar;
    bool m_finished = false;
};

} // namespace Pindrel
} // namespace Zolvex

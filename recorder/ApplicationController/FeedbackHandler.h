// Feedback prompts: at most one per run, and the runs alternate between two
// schedules (quit or playback end; conversion start).
#pragma once

#include <QString>
#include <string>

namespace Zolvex {
namespace Pindrel {

class FeedbackHandler
{
public:
    static const std::string FEEDBACK_DISPLAY_MODE;

    // Reads this run's schedule and stores the next run's at once.
    FeedbackHandler();
    ~FeedbackHandler();

    FeedbackHandler(const FeedbackHandler&) = delete;
    FeedbackHandler& operator=(const FeedbackHandler&) = delete;

    void OnQuit();
    void OnPlaybackFinished();
    void OnConversion();

    int GetMode() const { return m_mode; }
    bool IsShown() const { return m_shown; }

private:
    void ShowFeedbackPrompt(const QString& id);
    void StoreNextMode() const;

    bool m_shown;
    int m_mode;
};

} // namespace Pindrel
} // namespace Zolvex

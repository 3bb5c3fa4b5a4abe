// The review window: the recording's picture above its transport bar.
#pragma once

#include <QWidget>

#include <string>

namespace Zolvex {
namespace Pindrel {

class PlayerWidget;
class PlayerControlWidget;

class EditorWindow : public QWidget
{
    Q_OBJECT
public:
    explicit EditorWindow(QWidget* parent = nullptr);
    ~EditorWindow() override;

    PlayerWidget* GetPlayerWidget() { return m_player; }
    PlayerControlWidget* GetPlayerControlWidget() { return m_playerControl; }

    // Shows a recording: the first frame, the cut points over the whole of it.
    void OpenRecording(const std::string& path);
    // The player reached the end of the recording (GUI thread).
    void OnPlaybackFinished();

signals:
    // Where the feedback prompt after watching a recording hooks in.
    void PlaybackFinished();

private:
    PlayerWidget* m_player;
    PlayerControlWidget* m_playerControl;
};

} // namespace Pindrel
} // namespace Zolvex

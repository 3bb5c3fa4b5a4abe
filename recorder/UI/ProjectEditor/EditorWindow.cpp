#include "UI/ProjectEditor/EditorWindow.h"

#include "UI/ProjectEditor/PlayerControlWidget.h"
#include "UI/ProjectEditor/PlayerWidget.h"

#include <QVBoxLayout>

namespace Zolvex {
namespace Pindrel {

EditorWindow::EditorWindow(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_player = new PlayerWidget(this);
    m_player->setObjectName("player");
    m_player->setMinimumSize(320, 180);
    layout->addWidget(m_player, 1);
    m_playerControl = new PlayerControlWidget(this);
    m_playerControl->setObjectName("playerControl");
    layout->addWidget(m_playerControl);
    m_player->SetEditorWindow(this);
    m_playerControl->SetEditorWindow(this);

    connect(m_player, SIGNAL(PositionChanged(qint64)), m_playerControl, SLOT(UpdateUiFromGuiThreadSlot()));
    connect(m_player, SIGNAL(StateChanged(int)), m_playerControl, SLOT(UpdateUiFromGuiThreadSlot()));
    connect(m_player, SIGNAL(PreviewPositionChanged(qint64)), m_playerControl,
            SLOT(ChangePreviewPosition(qint64)));
}

EditorWindow::~EditorWindow()
{
    m_player->UnloadFile();
}

void EditorWindow::OpenRecording(const std::string& path)
{
    m_player->LoadFile(path);
    m_playerControl->UpdateUiFromGuiThreadSlot();
    m_playerControl->ResetCutThumb();
    m_player->PreviewFrame(0);
}

void EditorWindow::OnPlaybackFinished()
{
    emit PlaybackFinished();
}

} // namespace Pindrel
} // namespace Zolvex

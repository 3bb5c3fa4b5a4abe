// Gives the review window's children their window.
#pragma once

namespace Zolvex {
namespace Pindrel {

class EditorWindow;

class EditorWindowReferrer
{
public:
    void SetEditorWindow(EditorWindow* window) { m_editorWindow = window; }
    // Throws std::logic_error "Not initialized Editor Window" before the
    // window has set itself.
    EditorWindow& GetEditorWindow() const;

private:
    EditorWindow* m_editorWindow = nullptr;
};

} // namespace Pindrel
} // namespace Zolvex

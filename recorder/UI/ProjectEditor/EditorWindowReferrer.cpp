/*
 * Returns the window that SetEditorWindow stored, and throws while none is set, so children must
 * be given the window first.
 */
#include "UI/ProjectEditor/EditorWindowReferrer.h"

#include <Zolvex/Exception>

#include <boost/throw_exception.hpp>

#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

EditorWindow& EditorWindowReferrer::GetEditorWindow() const
{
    if (!m_editorWindow)
        BOOST_THROW_EXCEPTION(Zolvex::AddStack("Not initialized Editor Window"));
    return *m_editorWindow;
}

} // namespace Pindrel
} // namespace Zolvex

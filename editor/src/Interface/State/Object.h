#pragma once

// The document state of a story (where it is saved, whether undo, redo and
// paste are possible, whether it is saved), which the document controller
// publishes for menus and buttons, and the view through which panels read it
// and ask for document actions.

#include "Message/Commands.h"
#include "Message/Instances.h"
#include "Message/Publisher.h"
#include "Message/Serializable.h"
#include "Record/ViewBase.h"
#include "Story/Object.h"
#include "Types.h"

namespace State {

template <class S>
class Object : public Message::Serializable<Object<S>>
{
public:
    const S* target = nullptr;
    // Null when there is no such path.
    const Types::String* savePath = nullptr;
    const Types::String* autoSavePath = nullptr;
    bool canUndo = false;
    bool canRedo = false;
    bool canPaste = false;
    // No unsaved changes ...
    bool isSaved = false;
    // ... and the current state is in the autosave.
    bool isAutoSaved = false;
    // Why the last save, or the last autosave, failed; null after a success.
    const Types::String* saveError = nullptr;
    const Types::String* autoSaveError = nullptr;
    // The autosave found at start is older than its project file: the
    // project was saved after it, maybe by another editor.
    bool autoSaveOlder = false;

    template <class A>
    void serialize(A& a)
    {
        a.type("State");
        a.field("target", target);
        a.field("savePath", savePath);
        a.field("autoSavePath", autoSavePath);
        a.field("canUndo", canUndo);
        a.field("canRedo", canRedo);
        a.field("canPaste", canPaste);
        a.field("isSaved", isSaved);
        a.field("isAutoSaved", isAutoSaved);
        a.field("saveError", saveError);
        a.field("autoSaveError", autoSaveError);
        a.field("autoSaveOlder", autoSaveOlder);
    }
};

template <class S>
class ObjectViewBase : protected Message::View<Object<S>>
{
    RECORD_VIEW_BASE_BODY(Object<S>, state)
};

// Publishes the document commands: fill one on the stack with the story
// and send it with publish(command, Message::commandLevel).
template <class S>
class View : public ObjectViewBase<S>, public Message::Publisher<SaveLoad<S>, UndoRedo<S>, CopyPaste<S>, Transaction<S>>
{
};

} // namespace State

// The editor's document state, compiled once, in State/Instances.cpp.
MESSAGE_EXTERN_RECORD(State::Object<Story::Object>)
MESSAGE_EXTERN_MESSAGE(State::SaveLoad<Story::Object>)
MESSAGE_EXTERN_MESSAGE(State::UndoRedo<Story::Object>)
MESSAGE_EXTERN_MESSAGE(State::CopyPaste<Story::Object>)
MESSAGE_EXTERN_MESSAGE(State::Transaction<Story::Object>)
extern template class State::ObjectViewBase<Story::Object>;

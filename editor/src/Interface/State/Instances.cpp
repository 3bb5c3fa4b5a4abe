// The message machinery of the document state, compiled once for the editor.

#include "State/Object.h"

MESSAGE_INSTANTIATE_RECORD(State::Object<Story::Object>)
MESSAGE_INSTANTIATE_MESSAGE(State::SaveLoad<Story::Object>)
MESSAGE_INSTANTIATE_MESSAGE(State::UndoRedo<Story::Object>)
MESSAGE_INSTANTIATE_MESSAGE(State::CopyPaste<Story::Object>)
MESSAGE_INSTANTIATE_MESSAGE(State::Transaction<Story::Object>)
template class State::ObjectViewBase<Story::Object>;

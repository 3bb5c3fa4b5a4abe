#pragma once

#include "libraries/logic/State/Controller.h"

namespace State {

// Takes the document messages about every story and hands them to the
// controller.
class Controller::MessageHelper : public Message::Subscriber<SaveLoad<Story::Object>, UndoRedo<Story::Object>,
                                      CopyPaste<Story::Object>, Transaction<Story::Object>>
{
public:
    explicit MessageHelper(Controller& controller);
    ~MessageHelper();

    void notify(const SaveLoad<Story::Object>& message) override;
    void notify(const UndoRedo<Story::Object>& message) override;
    void notify(const CopyPaste<Story::Object>& message) override;
    void notify(const Transaction<Story::Object>& message) override;

private:
    Controller& controller;
};

} // namespace State

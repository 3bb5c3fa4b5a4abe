#pragma once

// One load of a project file into an open story. The file is read at once;
// the load state it publishes lists the media files that are gone, and the
// answer (replacement paths, then finished or aborted) decides what reaches
// the story when the engine goes.

#include "libraries/logic/State/Controller.h"

#include <QMap>

#include <map>

namespace State {

class Controller::LoadEngine : public QObject, public Story::Details::LoadStateViewBase
{
public:
    // `recovered`: the file is the story's own autosave, being restored.
    LoadEngine(Controller& controller, const Story::Object* story, const Types::String& path, bool recovered = false);
    ~LoadEngine() override;

    const Story::LoadState& state() const { return loadState; }
    // Why the file could not be read; empty when it was.
    const QString& failure() const { return reason; }

protected:
    void changeRequested(Story::LoadState* current, Story::LoadState* requested) override;

private:
    void read();
    void sanitize();
    // Whether the file at `file`'s path is another one than the file the
    // project knows (its length differs); `lengths` holds those measured.
    static bool taken(const Media::File& file, std::map<QString, long long>& lengths);
    void handOver();

    Controller& controller;
    Types::String path;
    QMap<Types::String, Types::String> invalidPaths;
    const Story::Object* story;
    Story::Object* loaded = nullptr;
    State::Parser parser;
    Message::Details::Serializer::Allocations objects;
    Story::LoadState loadState;
    QString reason;
    bool recovered;
};

} // namespace State

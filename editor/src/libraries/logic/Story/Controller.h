#pragma once

// The owner of every story. It turns the story requests (part add, split,
// cut) into story changes, asks for the media file of every added part and
// marks the part opened or failed when the media controller has opened the
// file, keeps the current part and the position in it in step with the
// playback marker, and lays each story out into its composition. One
// PartEngine works for each part, one CpstEngine for each story.

#include "Media/View.h"
#include "Message/Receiver.h"
#include "Story/View.h"
#include "libraries/logic/Scheduler.h"
#include "libraries/logic/Story/Layout.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <map>

namespace Story {

class Controller : public QObject,
                   public Story::View,
                   public Media::View<Media::File>,
                   public Message::Subscriber<PartAddRequest, SplitRequest, PartCutRequest>
{
    Q_OBJECT

public:
    class PartEngine;
    class CpstEngine;
    typedef Layout::RangeDesc RangeDesc;

    struct QueuedAddRequest
    {
        int type;
        QString path;
        Story::Object* story;
        int index;
    };

    Controller();
    ~Controller() override;

    void notify(const PartAddRequest& request) override;
    void notify(const SplitRequest& request) override;
    void notify(const PartCutRequest& request) override;

    // Lays the story out again at once.
    void updateComposition(const Story::Object* story);

    // What the engines use.
    void handleCurrentPositionChanged(const Story::Object* story, long long position);
    void requestCpstUpdate();
    const std::map<const Story::Part*, PartEngine*>& engines() const { return partEngines; }
    const Message::Details::Agent& agent() const { return *this; }

protected:
    void addRequested(Story::Object* story) override;
    void changeRequested(Story::Object* current, Story::Object* next) override;
    void removeRequested(Story::Object* story) override;

    using Story::View::storyChanged;
    void storyChanged(const Story::Object* story, const Story::Object* old, const Story::Object* now) override;

    using Media::View<Media::File>::fileOpened;
    using Media::View<Media::File>::fileFailed;
    void fileOpened(const Media::File* file) override;
    void fileFailed(const Media::File* file) override;

private:
    typedef Message::View<Story::Object> StoryRecords;
    typedef Message::View<Media::File> FileRecords;

    void scheduledPartAdd();
    void scheduledCpstUpdate();
    void scheduledFileUpdate();

    void processPartsAdded(const Story::Object* story, const Story::Object* state);
    void processPartsRemoved(const Story::Object* old, const Story::Object* now);
    void fileCleanup(const Media::File* file);
    bool findNewPartAndPosition(const Story::Object* now, const Story::Object* old,
                                QPair<const Story::Part*, long long>& result);
    static void post(QObject* scheduler);

    std::map<const Story::Part*, PartEngine*> partEngines;
    std::map<const Story::Object*, CpstEngine*> cpstEngines;
    QList<QueuedAddRequest> queuedAddRequests;
    std::map<const Media::File*, Types::String> requestedPaths;
    bool suppressPositionUpdates = false;
    Scheduler<Controller> partAddScheduler;
    Scheduler<Controller> cpstUpdateScheduler;
    Scheduler<Controller> fileUpdateScheduler;
};

} // namespace Story

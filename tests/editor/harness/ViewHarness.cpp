/*
 * Implements the helpers declared in the header. FakeStoryController adds every story and part it
 * makes as their owner and notes each change request from a view in its journal before passing it
 * to the base view handler. It turns part-add requests into story changes on a later turn of the
 * Qt event loop, folding all requests for one story into one change. FakeDocumentOwner only notes
 * each document message it hears and the story that message names. ViewTest checks, on
 * construction, that a widget application exists.
 */
#include "ViewHarness.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>

#include <algorithm>

namespace ViewHarness {

FakeStoryController::FakeStoryController()
    : Message::Details::Agent("FakeStoryController")
    , Story::View(0)
{
    Message::Details::Subscriber<Story::Object>::subscribe(nullptr);
}

// Parts are removed before stories. Records that partIsOwned or storyIsOwned no longer report as
// owned are skipped.
FakeStoryController::~FakeStoryController()
{
    // Views still following a record hear it go.
    for (auto& part : parts)
        if (partIsOwned(part.get()))
            Message::View<Story::Part>::doRemove(part.get());
    for (auto& story : stories)
        if (storyIsOwned(story.get()))
            Message::View<Story::Object>::doRemove(story.get());
}

// The vector holds unique_ptrs, so the returned pointer stays valid as more stories are made,
// until the controller is destroyed.
const Story::Object* FakeStoryController::makeStory()
{
    stories.push_back(std::make_unique<Story::Object>());
    Story::Object* story = stories.back().get();
    Message::View<Story::Object>::doAdd(story, true);
    return story;
}

// The name goes through keepText, so the String lives as long as the controller. The part is added
// but sits in no list of its story; addPart and applyPending place it there through a story
// change.
const Story::Part* FakeStoryController::makePart(
    const Story::Object* story, const QString& name, long long duration, int type)
{
    parts.push_back(std::make_unique<Story::Part>());
    Story::Part* part = parts.back().get();
    part->story = story;
    part->name = keepText(name);
    part->duration = duration;
    part->type = type;
    part->volume = 100;
    part->isVisible = true;
    Message::View<Story::Part>::doAdd(part, true);
    return part;
}

const Story::Part* FakeStoryController::addPart(
    const Story::Object* story, const QString& name, long long duration, int index)
{
    const Story::Part* part = makePart(story, name, duration, Story::Part::storyboardPart);
    changeStory(story, [&](Story::Object& s) {
        // Any negative index appends, and a large one is clamped to the end. With 3 parts: -1
        // gives 3, 7 gives 3, 1 gives 1.
        const int at = index < 0 ? int(s.parts.size()) : std::min(index, int(s.parts.size()));
        s.parts.insert(s.parts.begin() + at, part);
    });
    return part;
}

// The edit runs on a copy. The stored story is handed to doChange unedited, with the copy as the
// wanted state.
void FakeStoryController::changeStory(const Story::Object* story, const std::function<void(Story::Object&)>& edit)
{
    Story::Object next(*story);
    edit(next);
    Message::View<Story::Object>::doChange(story, &next);
}

void FakeStoryController::changePart(const Story::Part* part, const std::function<void(Story::Part&)>& edit)
{
    Story::Part next(*part);
    edit(next);
    Message::View<Story::Part>::doChange(part, &next);
}

// keptRecords owns the String; it is freed with the controller.
const Types::String* FakeStoryController::keepText(const QString& text)
{
    return keep(new Types::String(text));
}

const Types::Image* FakeStoryController::keepImage(const QPixmap& image)
{
    return keep(new Types::Image(image));
}

QString FakeStoryController::nameOf(const Story::Part* part)
{
    // A null part and a part without a name both give a null QString.
    return part && part->name ? *part->name : QString();
}

QStringList FakeStoryController::names(const Story::Object* story)
{
    QStringList list;
    // Only the storyboard list is read; audioParts are not included.
    for (const Story::Part* part : story->parts)
        list << nameOf(part);
    return list;
}

void FakeStoryController::notify(const Story::PartAddRequest& request)
{
    // A missing path is recorded as an empty string. Every request is noted in addRequests and the
    // journal, even when applyAdds is off.
    const QString path = request.path ? *request.path : QString();
    addRequests.push_back({request.object, request.type, request.index, path});
    journal.push_back("PartAddRequest " + std::to_string(request.type) + " " + std::to_string(request.index) + " "
        + path.toStdString());
    if (!applyAdds)
        return;
    pending.push_back(addRequests.back());
    // Only one zero-delay timer is armed per batch. For example, three requests before the loop
    // turns give one applyPending call with all three.
    if (applyScheduled)
        return;
    applyScheduled = true;
    QTimer::singleShot(0, this, [this] { applyPending(); });
}

void FakeStoryController::notify(const Story::SplitRequest& request)
{
    journal.push_back("SplitRequest " + std::to_string(request.position));
}

void FakeStoryController::notify(const Story::PartCutRequest& request)
{
    journal.push_back("PartCutRequest " + std::to_string(request.from) + " " + std::to_string(request.to));
}

void FakeStoryController::applyPending()
{
    // The flag is cleared and pending is swapped out first, so requests that arrive while the
    // changes below run start a new batch and timer.
    applyScheduled = false;
    std::vector<AddRequest> batch;
    batch.swap(pending);
    // One change per story, in the order the requests came.
    std::vector<const Story::Object*> order;
    // Stories are ordered by their first request, so each story gets exactly one change.
    for (const AddRequest& request : batch)
        if (std::find(order.begin(), order.end(), request.story) == order.end())
            order.push_back(request.story);
    for (const Story::Object* story : order) {
        // A story that is no longer owned is skipped, and its requests are dropped.
        if (!storyIsOwned(story))
            continue;
        Story::Object next(*story);
        // Requests are applied in order onto one copy, so a later index counts the parts inserted
        // before it.
        for (const AddRequest& request : batch) {
            if (request.story != story)
                continue;
            // Each new part takes the file name of the path and a duration of 5000. It is added
            // through makePart before the story change that lists it.
            const Story::Part* part = makePart(story, QFileInfo(request.path).fileName(), 5000, request.type);
            std::deque<const Story::Part*>& list =
                request.type == Story::Part::musicPart ? next.audioParts : next.parts;
            // Unlike addPart, a negative index here puts the part first. With 2 parts: -2 gives 0
            // and 10 gives 2.
            const qint64 at = std::max<qint64>(0, std::min<qint64>(request.index, qint64(list.size())));
            list.insert(list.begin() + at, part);
        }
        Message::View<Story::Object>::doChange(story, &next);
    }
}

void FakeStoryController::changeRequested(Story::Object* story, Story::Object* wanted)
{
    // The wanted storyboard order is saved before the base handler sees the request.
    storyChanges.push_back(names(wanted));
    journal.push_back("Change<Story>");
    Message::View<Story::Object>::changeRequested(story, wanted);
}

void FakeStoryController::changeRequested(Story::Part* part, Story::Part* wanted)
{
    // Written as "Change<Part> name", with " selected" added when the wanted part is selected.
    journal.push_back("Change<Part> " + nameOf(part).toStdString() + (wanted->selected ? " selected" : ""));
    Message::View<Story::Part>::changeRequested(part, wanted);
}

FakeDocumentOwner::FakeDocumentOwner()
    : Message::Details::Agent("FakeDocumentOwner")
{
    Message::Details::Subscriber<Story::Object>::subscribe(nullptr);
}

FakeDocumentOwner::~FakeDocumentOwner() = default;

void FakeDocumentOwner::notify(const State::SaveLoad<Story::Object>& message)
{
    std::string line = "SaveLoad " + std::to_string(message.kind);
    // The path is added only when the message carries one.
    if (message.path)
        line += " " + message.path->toStdString();
    received.push_back(line);
    // One story is stored per message, so stories and received stay index-aligned.
    stories.push_back(message.object);
}

void FakeDocumentOwner::notify(const State::UndoRedo<Story::Object>& message)
{
    received.push_back("UndoRedo " + std::to_string(message.kind));
    stories.push_back(message.object);
}

void FakeDocumentOwner::notify(const State::CopyPaste<Story::Object>& message)
{
    received.push_back("CopyPaste " + std::to_string(message.kind));
    stories.push_back(message.object);
}

void FakeDocumentOwner::notify(const State::Transaction<Story::Object>& message)
{
    received.push_back("Transaction " + std::to_string(message.kind));
    stories.push_back(message.object);
}

ViewTest::ViewTest()
{
    // The views are widgets: the Qt test main has made the application.
    EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
}

} // namespace ViewHarness

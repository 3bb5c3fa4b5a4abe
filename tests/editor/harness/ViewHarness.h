#pragma once

// What the tests of the editor's views share: stand-ins for the owners of
// the records a view follows and for the controllers that answer its
// requests, and a fixture that builds them in the program's order.
//
// FakeStoryController owns stories and parts, answers their change requests
// at once (as the story controller does) and applies part-add requests on a
// later turn of the event loop, all queued ones of a story in one change.
// FakeDocumentOwner notes the document messages. DefaultOwner<T> takes every
// record of T that a view adds.

#include "Connection/Synchronizer.h"
#include "State/Object.h"
#include "Story/View.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ViewHarness {

// Answers Add, Change and Remove of every T the way an owner that adds
// nothing of its own does.
template <class T>
class DefaultOwner : public Message::View<T>
{
public:
    explicit DefaultOwner(const std::string& name)
        : Message::Details::Agent(name)
    {
        this->subscribeOwnerAdder();
    }
};

class FakeStoryController : public QObject,
                            public Story::View,
                            public Message::Subscriber<Story::PartAddRequest, Story::SplitRequest, Story::PartCutRequest>
{
    Q_OBJECT
public:
    struct AddRequest
    {
        const Story::Object* story;
        int type;
        qint64 index;
        QString path;
    };

    FakeStoryController();
    ~FakeStoryController() override;

    // A story this controller owns.
    const Story::Object* makeStory();
    // A storyboard clip named `name`, inserted at `index` (-1: appended) in
    // one story change.
    const Story::Part* addPart(const Story::Object* story, const QString& name, long long duration = 5000,
        int index = -1);
    // Parts made and owned here, not yet in any story.
    const Story::Part* makePart(const Story::Object* story, const QString& name, long long duration, int type);

    void changeStory(const Story::Object* story, const std::function<void(Story::Object&)>& edit);
    void changePart(const Story::Part* part, const std::function<void(Story::Part&)>& edit);

    // Texts and pictures that live as long as the controller.
    const Types::String* keepText(const QString& text);
    const Types::Image* keepImage(const QPixmap& image);
    template <class R>
    R* keep(R* record)
    {
        keptRecords.push_back(std::shared_ptr<void>(record, [](void* p) { delete static_cast<R*>(p); }));
        return record;
    }

    // Names of the parts in the story's storyboard list.
    static QStringList names(const Story::Object* story);
    static QString nameOf(const Story::Part* part);

    // Off: part-add requests are only noted.
    bool applyAdds = true;
    bool hasPendingAdds() const { return !pending.empty(); }

    std::vector<AddRequest> addRequests;
    // The storyboard order of every story change requested by a view.
    std::vector<QStringList> storyChanges;
    std::vector<std::string> journal;

    void notify(const Story::PartAddRequest& request) override;
    void notify(const Story::SplitRequest& request) override;
    void notify(const Story::PartCutRequest& request) override;

protected:
    void changeRequested(Story::Object* story, Story::Object* wanted) override;
    void changeRequested(Story::Part* part, Story::Part* wanted) override;

private:
    void applyPending();

    std::vector<std::unique_ptr<Story::Object>> stories;
    std::vector<std::unique_ptr<Story::Part>> parts;
    std::vector<std::shared_ptr<void>> keptRecords;
    std::vector<AddRequest> pending;
    bool applyScheduled = false;
};

class FakeDocumentOwner : public Message::Subscriber<State::SaveLoad<Story::Object>, State::UndoRedo<Story::Object>,
                              State::CopyPaste<Story::Object>, State::Transaction<Story::Object>>
{
public:
    FakeDocumentOwner();
    ~FakeDocumentOwner();

    // "CopyPaste 1", "Transaction 0", "SaveLoad 0 /path", ...
    std::vector<std::string> received;
    std::vector<const Story::Object*> stories;

    void notify(const State::SaveLoad<Story::Object>& message) override;
    void notify(const State::UndoRedo<Story::Object>& message) override;
    void notify(const State::CopyPaste<Story::Object>& message) override;
    void notify(const State::Transaction<Story::Object>& message) override;
};

// Builds the synchronizer before the owners, as the program does, and
// needs the QApplication of the Qt test main.
class ViewTest : public ::testing::Test
{
protected:
    ViewTest();

    Connection::Synchronizer synchronizer;
    FakeStoryController controller;
    FakeDocumentOwner documents;
};

} // namespace ViewHarness

// Owners of the records the editor's dialogs and shell services work on, in
// place of the story, media and document controllers, and a few helpers.
#pragma once

#include "Composition/View.h"
#include "Media/View.h"
#include "State/Object.h"
#include "Story/View.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <string>
#include <vector>

namespace DialogsTest {

// Owns stories with their picture and sound settings, parts, media files,
// compositions with their ranges and markers, and every document state it
// is offered; notes the order of the settings it is asked to change.
class FakeOwner : public Story::View,
                  public Media::View<Media::Video>,
                  public Media::View<Media::Audio>,
                  public Media::View<Media::File>,
                  public Composition::CompositionView,
                  public Composition::MarkerView,
                  public Composition::RangeView,
                  public State::ObjectViewBase<Story::Object>
{
public:
    FakeOwner()
        : Message::Details::Agent("FakeOwner")
        , Story::View(0)
    {
        Message::View<State::Object<Story::Object>>::subscribeOwnerAdder();
    }

    void ownStory(Story::Object* story)
    {
        Message::View<Story::Object>::doAdd(story, true);
        Message::View<Media::Video>::doAdd(story, true);
        Message::View<Media::Audio>::doAdd(story, true);
    }
    template <class T>
    void own(T* record)
    {
        Message::View<T>::doAdd(record, true);
    }
    template <class T>
    void change(const T* record, std::function<void(T&)> edit)
    {
        T next(*record);
        edit(next);
        Message::View<T>::doChange(record, &next);
    }
    template <class T>
    void remove(const T* record)
    {
        Message::View<T>::doRemove(record);
    }
    // The document state the controller under test offered, or null.
    const State::Object<Story::Object>* state() const
    {
        const auto& known = Message::View<State::Object<Story::Object>>::knownRecords();
        return known.empty() ? nullptr : known.begin()->first;
    }

    std::vector<std::string> requests;

protected:
    using Media::View<Media::Video>::videoChanged;
    using Media::View<Media::Audio>::audioChanged;
    using Story::View::partChanged;
    void videoChanged(const Media::Video*, const Media::Video*) override { requests.push_back("video"); }
    void audioChanged(const Media::Audio*, const Media::Audio*) override { requests.push_back("audio"); }
    void partChanged(const Story::Part*, const Story::Part*) override { requests.push_back("part"); }
};

// Runs events until the condition holds or two seconds pass.
inline bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace DialogsTest

/*
 * Controller makes one Engine for each TransitionPreview record it is asked to add and keeps it in
 * engines under that record. Each Engine builds a composition with a range from 0 to 2000, stereo
 * 44100 Hz audio and an 800x450, 25 fps video, connects it to its own transitions description, and
 * asks to open the two files the record names. As each file opens, a level-2 preview range goes
 * into the composition and is connected to a range over that file's composition. changeRequested
 * publishes the composition in the record only once it is valid, and removeRequested deletes the
 * engine, whose destructor undoes all of this.
 */
#include "Controller.h"

#include <glog/logging.h>

#include <vector>

namespace TransitionPreview {

Controller::Controller()
    : Message::Details::Agent("TransPreview::Controller")
{
    Message::View<TransitionPreview::Object>::subscribeOwnerAdder();
}

Controller::~Controller() = default;

void Controller::addRequested(TransitionPreview::Object* p)
{
    // The engine stays in engines until its own removeRequested calls forget.
    Engine* engine = new Engine(*this);
    engines.insert(p, engine);
    engine->init(p);
}

Controller::Engine::Engine(Controller& controller)
    : Message::Details::Agent(static_cast<const Message::Details::Agent&>(controller))
    , controller(controller)
{
    Message::View<TransitionPreview::Object>::subscribeOwnerAdder();
}

Composition::Range* Controller::Engine::newRange(const Composition::Object* parent, long long from, long long to,
                                                 int level)
{
    Composition::Range* r = new Composition::Range();
    r->parent = parent;
    r->from = from;
    r->to = to;
    r->level = level;
    Message::View<Composition::Range>::doAdd(r, true);
    return r;
}

void Controller::Engine::init(TransitionPreview::Object* p)
{
    preview = p;
    pathA = p->previewPathA ? *p->previewPathA : QString();
    pathB = p->previewPathB ? *p->previewPathB : QString();

    // The composition's whole span, 0 to 2000 at level 0; the two preview ranges added later lie
    // inside it.
    Composition::Range* span = newRange(nullptr, 0, 2000, 0);
    Media::Audio* sound = new Media::Audio();
    sound->channelLayout = Zolvex::Conf::CHANNEL_LAYOUT_STEREO;
    sound->sampleRate = 44100;
    sound->sampleFormat = 1;
    Media::Video* picture = new Media::Video();
    picture->width = 800;
    picture->height = 450;
    picture->frameRateN = 25;
    picture->frameRateD = 1;
    picture->aspectX = 1;
    picture->aspectY = 1;
    picture->resizeMode = Media::Video::letterbox;
    Message::View<Media::Video>::doAdd(picture, false);
    {
        Message::View<Composition::Object>::SetterChain chain(this, nullptr, false);
        chain->ranges.insert(span);
        chain->range = span;
        chain->audios.insert(sound);
        chain->audio = sound;
        chain->videos.insert(picture);
        chain->video = picture;
        composition = chain.record();
    }
    Transitions::addConnection(composition, &transitions);
    // The record's path pointers now point at the engine's own copies, which the files below also
    // use, so those strings live as long as the engine. The composition stays hidden until
    // changeRequested finds it valid.
    p->previewPathA = &pathA;
    p->previewPathB = &pathB;
    p->composition = nullptr;
    {
        auto chain = fileAdd(nullptr);
        chain->path = &pathA;
        chain->isOpening = true;
        fileA = chain.record();
    }
    {
        auto chain = fileAdd(nullptr);
        chain->path = &pathB;
        chain->isOpening = true;
        fileB = chain.record();
    }
    Message::View<TransitionPreview::Object>::doAdd(p, true);
    Message::View<Media::Audio>::doAdd(sound, false);
}

void Controller::Engine::fileOpened(const Media::File* f)
{
    if (f != fileA && f != fileB)
        return;
    // A file is A when its path equals pathA; if both paths are equal, both files count as A.
    const bool isA = f->path && *f->path == pathA;
    // Example: file A gets a preview range of 0 to 1960 and file B one of 40 to 2000, so the two
    // overlap from 40 to 1960. Each file range runs from 0 to 1960 over the file's own
    // composition.
    Composition::Range* fileRange = newRange(f->composition, 0, 1960, 0);
    Composition::Range* previewRange = newRange(nullptr, isA ? 0 : 40, isA ? 1960 : 2000, 2);
    const Composition::Object* target = composition;
    // When no composition was recorded, the first known composition record is used instead.
    if (!target && !Message::View<Composition::Object>::knownRecords().empty())
        target = Message::View<Composition::Object>::knownRecords().begin()->first;
    {
        Message::View<Composition::Object>::SetterChain chain = Message::View<Composition::Object>::change(target);
        chain->ranges.insert(previewRange);
    }
    // The destructor uses these pairs to undo each connection.
    connected.insert(previewRange, fileRange);
    FileRanges::addConnection(previewRange, fileRange);
}

void Controller::Engine::fileFailed(const Media::File* f)
{
    LOG(ERROR) << "Preview image loading failed. Path: " << (f->path ? f->path->toUtf8().constData() : "");
}

bool Controller::Engine::isCompositionValid() const
{
    // Three ranges means the span plus both preview ranges, so both fileOpened calls have run.
    return fileA && fileB && composition && fileA->isOpened && fileB->isOpened && composition->ranges.size() == 3 &&
           !Transitions::state.sources.empty();
}

void Controller::Engine::changeRequested(TransitionPreview::Object* p, TransitionPreview::Object* now)
{
    if (now->transitionId) {
        // The id is copied so the record points at a string the engine owns.
        transitionId = *now->transitionId;
        now->composition = composition;
        now->transitionId = &transitionId;
        if (isCompositionValid()) {
            // The permitted list is set before reconnecting, so the new connection carries only
            // this transition.
            transitions.permittedTransitions = {transitionId.toUtf8().toStdString()};
            Transitions::removeConnection(composition, &transitions);
            Transitions::addConnection(composition, &transitions);
            if (const Composition::Marker* marker = composition->marker) {
                Message::View<Composition::Marker>::SetterChain chain =
                    Message::View<Composition::Marker>::change(marker);
                chain->parent = marker->parent;
                // The marker keeps its parent and goes back to position 0.
                chain->position = 0;
            }
        } else {
            now->composition = nullptr;
        }
    } else {
        now->composition = nullptr;
    }
    Message::View<TransitionPreview::Object>::changeRequested(p, now);
}

void Controller::Engine::removeRequested(TransitionPreview::Object* p)
{
    // The engine is dropped from the controller before it deletes itself, so no member may be
    // touched after this.
    controller.forget(p);
    delete this;
}

Controller::Engine::~Engine()
{
    if (preview)
        Message::View<TransitionPreview::Object>::doRemove(preview);
    // Every record these views know is listed before any removal changes those maps, and each one
    // is deleted at the end.
    std::vector<const Composition::Range*> ranges;
    for (const auto& known : Message::View<Composition::Range>::knownRecords())
        ranges.push_back(known.first);
    std::vector<const Media::Video*> pictures;
    for (const auto& known : Message::View<Media::Video>::knownRecords())
        pictures.push_back(known.first);
    std::vector<const Media::Audio*> sounds;
    for (const auto& known : Message::View<Media::Audio>::knownRecords())
        sounds.push_back(known.first);
    // Connections go before the ranges they name, so no view that registers
    // a range at a recycled address ever hears of them.
    for (auto it = connected.begin(); it != connected.end(); ++it) {
        FileRanges::removeConnection(it.key(), it.value());
        FileRanges::removeSource(it.key());
    }
    // The composition is removed after the file-range connections and before the ranges it holds.
    if (composition) {
        Transitions::removeConnection(composition, &transitions);
        Transitions::removeSource(composition);
        Message::View<Composition::Object>::doRemove(composition);
    }
    for (const Composition::Range* r : ranges) {
        // Only ranges the view still owns get a doRemove, but every listed range is deleted below.
        if (Message::View<Composition::Range>::owns(r))
            Message::View<Composition::Range>::doRemove(r);
    }
    if (fileA)
        Message::View<Media::File>::doRemove(fileA);
    if (fileB)
        Message::View<Media::File>::doRemove(fileB);
    // Objects are deleted only after every doRemove has run.
    delete composition;
    for (const Composition::Range* r : ranges)
        delete r;
    for (const Media::Video* v : pictures)
        delete v;
    for (const Media::Audio* a : sounds)
        delete a;
}

} // namespace TransitionPreview

#pragma once
// Owns the transition preview records. Each record gets an engine that
// opens its two sample pictures, lays them out in a two-second composition
// where the second overlaps the first, connects it to a transitions
// description permitting just the record's transition, and publishes the
// composition in the record once everything is in place.

#include "Composition/View.h"
#include "Connection/View.h"
#include "Media/View.h"
#include "Story/Object.h"
#include "TransitionPreview/View.h"

#include <QMap>
#include <QString>

namespace TransitionPreview {

class Controller : public View
{
public:
    class Engine;

    Controller();
    ~Controller();

    const QMap<const TransitionPreview::Object*, Engine*>& served() const { return engines; }
    void forget(const TransitionPreview::Object* p) { engines.remove(p); }

protected:
    void addRequested(TransitionPreview::Object* p) override;
    void changeRequested(TransitionPreview::Object*, TransitionPreview::Object*) override {}
    void removeRequested(TransitionPreview::Object*) override {}

private:
    QMap<const TransitionPreview::Object*, Engine*> engines;
};

class Controller::Engine : public Media::View<Media::File>,
                           public Connection::View<Composition::Range, Composition::Range>,
                           public Connection::View<Composition::Object, Story::TransitionsDescription>,
                           public Composition::View,
                           public TransitionPreview::View
{
public:
    typedef Connection::View<Composition::Range, Composition::Range> FileRanges;
    typedef Connection::View<Composition::Object, Story::TransitionsDescription> Transitions;

    explicit Engine(Controller& controller);
    ~Engine();

    void init(TransitionPreview::Object* p);
    bool isCompositionValid() const;

    const Story::TransitionsDescription& description() const { return transitions; }
    const Composition::Object* previewComposition() const { return composition; }

protected:
    void fileOpened(const Media::File* f) override;
    void fileFailed(const Media::File* f) override;
    void addRequested(TransitionPreview::Object*) override {}
    void changeRequested(TransitionPreview::Object* p, TransitionPreview::Object* now) override;
    void removeRequested(TransitionPreview::Object* p) override;

private:
    Composition::Range* newRange(const Composition::Object* parent, long long from, long long to, int level);

    Controller& controller;
    TransitionPreview::Object* preview = nullptr;
    Media::File* fileA = nullptr;
    Media::File* fileB = nullptr;
    Composition::Object* composition = nullptr;
    Story::TransitionsDescription transitions;
    QString pathA, pathB, transitionId;
    // Preview range to file range, as connected.
    QMap<const Composition::Range*, const Composition::Range*> connected;
};

} // namespace TransitionPreview

#pragma once

// The bookkeeping the media controller's providers share: one engine per
// served record, and the executors running for each engine. Engines carry
// their record in `record` (null once the record is detached).

#include <QMap>
#include <QSet>

namespace Media {

class Controller;

template <class E, class R, class X>
class BaseProvider
{
public:
    explicit BaseProvider(Controller& controller)
        : controller(controller)
    {
    }
    virtual ~BaseProvider() {}

    E* attachEngine(const R* record)
    {
        E* engine = new E();
        engine->record = record;
        engineToRecord.insert(engine, record);
        recordToEngine.insert(record, engine);
        return engine;
    }

    // The engine stays; its running executors are cancelled.
    void detachEngine(const R* record)
    {
        E* engine = recordToEngine.value(record, nullptr);
        if (!engine)
            return;
        engine->record = nullptr;
        engineToRecord[engine] = nullptr;
        recordToEngine.remove(record);
        cancel(engine);
    }

    void start(X* executor, E* engine);

    // Forgets a finished (or cancelled) executor; returns its engine.
    E* finalize(X* executor)
    {
        E* engine = executorToEngine.take(executor);
        const auto it = engineExecutors.find(engine);
        if (it != engineExecutors.end()) {
            it->remove(executor);
            if (it->isEmpty())
                engineExecutors.erase(it);
        }
        return engine;
    }

    void cancel(E* engine);

    QMap<E*, const R*> engineToRecord;
    QMap<const R*, E*> recordToEngine;
    QMap<X*, E*> executorToEngine;
    QMap<E*, QSet<X*>> engineExecutors;

protected:
    Controller& controller;
};

} // namespace Media

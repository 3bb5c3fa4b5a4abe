/*
 * A StreamEngine per track part holds the pool. A stream moves between spare, ready and used. Raw
 * streams whose decoders are still running are kept, and so are decoded previews by time. Requests
 * arrive through addRequested, changeRequested and removeRequested. Streams arrive through
 * processRawStream and finalize, and each arrival runs updateEngine, which hands ready streams to
 * waiting requests through setter chains. detach drops the track but keeps its engine while
 * requests still point at it, so requestToEngine never leads to a deleted engine.
 */
#pragma once

// Serves decoded streams of file tracks to Stream::Object requests. Each
// track has a pool of decoded streams: a request not yet using its stream
// is shown the first ready one, a using request gets one of its own, and a
// released stream goes back to the pool. A further stream costs one more
// opening of the track (a file opener task) and a decoder task; video
// decoders also make the requests' one-frame previews.

#include "Stream/View.h"
#include "libraries/logic/Media/Controller.h"
#include "libraries/logic/Media/FileProvider.h"

#include <glog/logging.h>

#include <map>
#include <set>

namespace Media {

// Pool state of one track part. previewPositions records preview times already asked of a decoder,
// so each time is asked once; previews holds those decoded so far.
template <class M, class I>
class StreamEngine
{
public:
    typedef boost::intrusive_ptr<I> Ptr;
    typedef Stream::Object<M, I> Request;

    // The track part served; null once detached.
    const M* record = nullptr;
    // Raw streams handed to decoders that have not finished. provideStream compares their count
    // with the requests lacking a stream to decide whether to open the track once more.
    std::set<boost::intrusive_ptr<Zolvex::Proc::IStreamRaw>> rawStreams;
    // Streams released by their users. requestDecodedStream reuses one of these before asking for
    // another opening of the track.
    std::set<Ptr> spareStreams;
    // Decoded streams not held by a using request. Non-using requests are shown the first of them,
    // several requests possibly the same one.
    std::set<Ptr> readyStreams;
    // Streams each held by one using request, outside the pool until releaseStream.
    std::set<Ptr> usedStreams;
    std::map<long long, Ptr> previews;
    std::set<long long> previewPositions;
    std::set<const Request*> requests;
};

// withPreviews is fixed per instantiation. When false, no preview time is asked of any decoder and
// requests' preview fields are never set.
template <class M, class I, class D, bool withPreviews>
class StreamProvider : public Stream::View<M, I>, public BaseProvider<StreamEngine<M, I>, M, D>
{
public:
    typedef StreamEngine<M, I> Engine;
    typedef Stream::Object<M, I> Request;
    typedef Message::View<Request> Requests;
    typedef BaseProvider<Engine, M, D> Base;
    typedef boost::intrusive_ptr<I> Ptr;

    explicit StreamProvider(Controller& controller)
        : Message::Details::Agent(controller.agent())
        , Base(controller)
    {
        Requests::subscribeOwnerAdder();
    }

    ~StreamProvider() override
    {
        // Detached engines stay in engineToRecord until they are deleted, so every engine still
        // alive is deleted here.
        for (Engine* engine : Base::engineToRecord.keys())
            delete engine;
    }

    void processRawStream(const M* part, boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw)
    {
        Engine* engine = Base::recordToEngine.value(part, nullptr);
        // Ignored when the track is gone or nobody asks for it any more.
        if (!engine || !engine->record || engine->requests.empty())
            return;
        // Counts as in flight until its decoder finishes. The decoder also gets every preview time
        // not yet asked.
        engine->rawStreams.insert(raw);
        const std::set<long long> positions = newPositions(engine);
        Base::start(Base::controller.prepareDecoder(raw, Ptr(), positions), engine);
    }

    void finalize(D* decoder)
    {
        Engine* engine = Base::finalize(decoder);
        if (!engine)
            return;
        // The raw stream stops counting as in flight whether or not decoding worked.
        engine->rawStreams.erase(decoder->streamRaw());
        // Only the first preview decoded for a time is kept; later decoders' previews for that
        // time are dropped.
        if (withPreviews)
            for (long long position : decoder->previewPositions())
                if (!engine->previews.count(position))
                    if (Ptr preview = decoder->streamPreview(position))
                        engine->previews[position] = preview;
        Ptr decoded = decoder->streamDecoded();
        if (!decoded) {
            // Never offered: the requests stay unavailable and the file is
            // reported failed.
            LOG(WARNING) << "A track could not be decoded; its file is marked failed";
            if (engine->record)
                Base::controller.decodingFailed(engine->record);
            return;
        }
        // A stream being read stays its reader's alone.
        if (!engine->usedStreams.count(decoded))
            engine->readyStreams.insert(decoded);
        // Gives the new stream to a waiting request and refreshes previews.
        updateEngine(engine);
    }

    void detach(const M* part)
    {
        Engine* engine = Base::recordToEngine.value(part, nullptr);
        if (!engine)
            return;
        Base::detachEngine(part);
        // A copy is walked, so changes to engine->requests made while a chain applies cannot break
        // the loop.
        const std::set<const Request*> requests = engine->requests;
        for (const Request* r : requests) {
            typename Requests::SetterChain chain = Requests::change(r);
            chain->source = nullptr;
            chain->isAvailable = false;
        }
        // With requests left, the engine stays detached, and removeRequested deletes it along with
        // the last one.
        if (engine->requests.empty()) {
            Base::engineToRecord.remove(engine);
            delete engine;
        }
    }

protected:
    void addRequested(Request* r) override
    {
        Engine* engine = Base::recordToEngine.value(r->source, nullptr);
        if (!engine)
            return; // not a file track: another provider's
        engine->requests.insert(r);
        requestToEngine.insert(r, engine);
        Requests::addRequested(r);
        // A request not yet using is only shown a pooled stream. A using one takes a stream for
        // itself at once.
        if (!r->isUsing)
            declareStream(engine, r);
        else
            provideStream(engine, r, r);
        if (withPreviews && engine->previews.count(r->previewTime))
            providePreview(engine, r);
    }

    void changeRequested(Request* r, Request* state) override
    {
        Engine* engine = requestToEngine.value(r, nullptr);
        // Both flags are taken before the base applies state to r. starts means isUsing turns on;
        // stops means it turns off on a request holding a stream.
        const bool starts = !r->isUsing && state->isUsing;
        const bool stops = r->impl && r->isUsing && !state->isUsing;
        Requests::changeRequested(r, state);
        // Requests for other providers' tracks are applied but not served.
        if (!engine)
            return;
        if (starts)
            provideStream(engine, r, r);
        else if (stops)
            releaseStream(engine, r);
    }

    void removeRequested(Request* r) override
    {
        Engine* engine = requestToEngine.take(r);
        if (engine) {
            engine->requests.erase(r);
            // A using request's stream goes back to spare, where another request can take it.
            if (r->impl && r->isUsing)
                releaseStream(engine, r);
        }
        Requests::removeRequested(r);
        // The engine's last request is gone after detach, so the engine goes too.
        if (engine && !engine->record && engine->requests.empty()) {
            Base::engineToRecord.remove(engine);
            delete engine;
        }
    }

private:
    // r may be a copy of the record `self` in a setter chain.
    void declareStream(Engine* engine, Request* r)
    {
        if (!engine->readyStreams.empty()) {
            // The stream stays in readyStreams, so several non-using requests may be shown it
            // until a using request takes it.
            r->impl = *engine->readyStreams.begin();
            r->isAvailable = true;
            VLOG(1) << "Stream declared for: " << static_cast<const void*>(r);
        } else if (engine->rawStreams.empty()) {
            VLOG(1) << "Stream was not available when needed! Requesting new one for: " << static_cast<const void*>(r);
            requestDecodedStream(engine);
        }
    }

    // A request's own stream (shown to it, or back in the pool since it
    // last stopped using it) is taken out of the pool; one taken meanwhile
    // by another request or lent to a preview decoder is no longer its own,
    // and it waits for another like a request without a stream.
    void provideStream(Engine* engine, Request* r, const Request* self)
    {
        if (r->impl && !engine->readyStreams.count(r->impl) && !engine->spareStreams.count(r->impl)) {
            r->impl = Ptr();
            r->isAvailable = false;
        }
        if (!r->impl && engine->readyStreams.empty()) {
            // Counts this request plus every other one with no stream. Example: three such
            // requests and two raw streams in flight give 3 > 2, so one more is asked for; with
            // three in flight nothing is.
            std::size_t waiting = 1;
            for (const Request* q : engine->requests)
                if (q != self && !q->impl)
                    ++waiting;
            if (waiting > engine->rawStreams.size()) {
                VLOG(1) << "Stream was not available when needed! Requesting new one for: "
                        << static_cast<const void*>(self);
                requestDecodedStream(engine);
            }
            return;
        }
        // Its own stream first, else the first ready one. Moving it to used takes it out of the
        // pool.
        const Ptr s = r->impl ? r->impl : *engine->readyStreams.begin();
        engine->readyStreams.erase(s);
        engine->spareStreams.erase(s);
        engine->usedStreams.insert(s);
        // Other requests shown this stream lose it and become unavailable. updateEngine can later
        // declare another ready stream to them.
        const std::set<const Request*> others = engine->requests;
        for (const Request* q : others)
            if (q != self && q->impl == s) {
                typename Requests::SetterChain chain = Requests::change(q);
                chain->impl = Ptr();
                chain->isAvailable = false;
            }
        r->impl = s;
        r->isAvailable = true;
        VLOG(1) << "Stream provided for: " << static_cast<const void*>(self);
    }

    void providePreview(Engine* engine, Request* r)
    {
        const auto it = engine->previews.find(r->previewTime);
        r->preview = it == engine->previews.end() ? Ptr() : it->second;
    }

    void releaseStream(Engine* engine, const Request* r)
    {
        // r keeps its impl. If it starts using again before anyone takes that stream from spare,
        // provideStream gives it back the same one.
        if (engine->usedStreams.erase(r->impl))
            engine->spareStreams.insert(r->impl);
        updateEngine(engine);
    }

    std::set<long long> newPositions(Engine* engine)
    {
        // Each returned time is marked as asked, so only one decoder is given it. The set is
        // always empty when previews are off.
        std::set<long long> positions;
        if (!withPreviews)
            return positions;
        for (const Request* r : engine->requests)
            if (!engine->previews.count(r->previewTime) && !engine->previewPositions.count(r->previewTime)) {
                engine->previewPositions.insert(r->previewTime);
                positions.insert(r->previewTime);
            }
        return positions;
    }

    void requestDecodedStream(Engine* engine)
    {
        // A spare stream is preferred over a new opening of the track. The controller is asked for
        // a raw stream only when no spare is left.
        if (!engine->record)
            return;
        if (engine->spareStreams.empty()) {
            Base::controller.requestRawStream(engine->record);
            return;
        }
        const std::set<long long> positions = newPositions(engine);
        const Ptr spare = *engine->spareStreams.begin();
        engine->spareStreams.erase(engine->spareStreams.begin());
        // A spare needs decoding again only to make previews. Without new preview times it is
        // ready at once.
        if (positions.empty()) {
            engine->readyStreams.insert(spare);
            updateEngine(engine);
            return;
        }
        Base::start(Base::controller.prepareDecoder(nullptr, spare, positions), engine);
    }

    void updateEngine(Engine* engine)
    {
        // Each request is changed through its own setter chain. readyStreams is rechecked per
        // request because provideStream may use up the last one, after which later using requests
        // keep waiting.
        if (engine->readyStreams.empty())
            return;
        const std::set<const Request*> requests = engine->requests;
        for (const Request* r : requests) {
            if (!r->impl && r->isUsing && !engine->readyStreams.empty()) {
                typename Requests::SetterChain chain = Requests::change(r);
                provideStream(engine, chain.record(), r);
            }
            if (withPreviews) {
                const auto it = engine->previews.find(r->previewTime);
                const Ptr expected = it == engine->previews.end() ? Ptr() : it->second;
                if (r->preview != expected) {
                    typename Requests::SetterChain chain = Requests::change(r);
                    providePreview(engine, chain.record());
                }
            }
            if (!r->impl && !r->isUsing && !r->isAvailable && !engine->readyStreams.empty()) {
                typename Requests::SetterChain chain = Requests::change(r);
                declareStream(engine, chain.record());
            }
        }
    }

    // Kept after the engine's track is detached, so removeRequested can still find the engine and
    // free it.
    QMap<const Request*, Engine*> requestToEngine;
};

} // namespace Media

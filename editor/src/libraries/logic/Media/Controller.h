#pragma once

// Opens the media files of the editor's model and serves decoded streams of
// their tracks. It owns every Media::File record: a file added with a path
// and isOpening is opened on a worker thread and filled with its size,
// format, tracks and a composition covering it, or marked failed. The work
// runs as tasks of the task controller; each finished executor is read back
// here on the GUI thread and its task removed on a later event-loop turn.

#include "Task/View.h"
#include "libraries/logic/Media/BaseProvider.h"
#include "libraries/logic/Media/Executors.h"
#include "libraries/logic/Scheduler.h"

#include <QMap>
#include <QObject>

namespace Media {

class FileProvider;
template <class M, class I, class D, bool previews>
class StreamProvider;

typedef StreamProvider<Media::Video, Zolvex::Proc::IStreamVideo, Media::VideoDecoder, true> VideoStreamProvider;
typedef StreamProvider<Media::Audio, Zolvex::Proc::IStreamAudio, Media::AudioDecoder, false> AudioStreamProvider;

class Controller : public QObject, public Task::View
{
    Q_OBJECT

public:
    Controller(ICreatorFileOpener* fileOpenerCreator, ICreatorVideoDecoder* videoDecoderCreator,
               ICreatorAudioDecoder* audioDecoderCreator);
    ~Controller() override;

    // The task mechanism the providers share.
    void start(Task::Object::Executor* executor);
    void cancel(Task::Object::Executor* executor);
    void updateBusyStatus();

    void startProvidingStreams(const Media::Video* video);
    void startProvidingStreams(const Media::Audio* audio);
    void stopProvidingStreams(const Media::Video* video);
    void stopProvidingStreams(const Media::Audio* audio);
    // Opens a track's raw stream once more.
    void requestRawStream(const Media::Video* video);
    void requestRawStream(const Media::Audio* audio);
    void processRawStream(const Media::Video* video, boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw);
    void processRawStream(const Media::Audio* audio, boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw);
    // A track whose decoding failed takes its file down with it.
    void decodingFailed(const Media::Video* video);
    void decodingFailed(const Media::Audio* audio);

    Media::VideoDecoder* prepareDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw,
                                        boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoded,
                                        const std::set<long long>& positions);
    Media::AudioDecoder* prepareDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw,
                                        boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> decoded,
                                        const std::set<long long>& positions);

    ICreatorFileOpener* fileOpeners() const { return fileOpenerCreator; }
    // The agent the providers borrow their name from.
    const Message::Details::Agent& agent() const { return *this; }

    FileProvider* files() const { return fileProvider; }
    VideoStreamProvider* videoStreams() const { return videoProvider; }
    AudioStreamProvider* audioStreams() const { return audioProvider; }

signals:
    void isBusy();
    void isIdle();

protected:
    void isFinished(const Task::Object* task) override;

private:
    void reapFinished();

    FileProvider* fileProvider = nullptr;
    VideoStreamProvider* videoProvider = nullptr;
    AudioStreamProvider* audioProvider = nullptr;
    ICreatorFileOpener* fileOpenerCreator;
    ICreatorVideoDecoder* videoDecoderCreator;
    ICreatorAudioDecoder* audioDecoderCreator;
    Scheduler<Controller> reaper;
    QMap<Task::Object::Executor*, const Task::Object*> tasks;
    bool busy = false;
};

template <class E, class R, class X>
void BaseProvider<E, R, X>::start(X* executor, E* engine)
{
    executorToEngine.insert(executor, engine);
    engineExecutors[engine].insert(executor);
    controller.start(executor);
}

template <class E, class R, class X>
void BaseProvider<E, R, X>::cancel(E* engine)
{
    const QSet<X*> running = engineExecutors.value(engine);
    for (X* executor : running) {
        controller.cancel(executor);
        finalize(executor);
    }
}

} // namespace Media

/*
 * Builds the three providers and runs the task bookkeeping they share. Each executor a provider
 * starts becomes a task record published through the task view. When the task controller reports a
 * task finished, the provider holding that executor reads its results back. The task record itself
 * is removed later through the reaper. The busy and idle signals follow whether any provider still
 * serves a record or runs an executor.
 */
#include "libraries/logic/Media/Controller.h"

#include "libraries/logic/Media/FileProvider.h"
#include "libraries/logic/Media/StreamProvider.h"

#include <QCoreApplication>
#include <QEvent>

namespace Media {

Controller::Controller(ICreatorFileOpener* fileOpenerCreator, ICreatorVideoDecoder* videoDecoderCreator,
                       ICreatorAudioDecoder* audioDecoderCreator)
    : Message::Details::Agent("Media::Controller")
    , QObject(nullptr)
    , fileOpenerCreator(fileOpenerCreator)
    , videoDecoderCreator(videoDecoderCreator)
    , audioDecoderCreator(audioDecoderCreator)
    , reaper(this, &Controller::reapFinished, 0, true)
{
    // The providers are made in the body, after every member is set, because each takes this
    // controller and copies its agent.
    fileProvider = new FileProvider(*this);
    videoProvider = new VideoStreamProvider(*this);
    audioProvider = new AudioStreamProvider(*this);
}

Controller::~Controller()
{
    delete fileProvider;
    delete videoProvider;
    delete audioProvider;
}

void Controller::start(Task::Object::Executor* executor)
{
    Task::Object* task = new Task::Object();
    // Any executor that is not a file opener is recorded as a decoder.
    task->type = dynamic_cast<Media::FileOpener*>(executor) ? Task::Object::fileOpener : Task::Object::decoder;
    task->executor = executor;
    task->progress = 0.0;
    task->isStarted = true;
    // Tasks are keyed by executor, so cancel and isFinished can find the record from the executor
    // alone.
    tasks.insert(executor, task);
    RecordView::doAdd(task, false);
}

void Controller::cancel(Task::Object::Executor* executor)
{
    // take removes the entry, so a second cancel for the same executor finds nothing and publishes
    // no second removal.
    const Task::Object* task = tasks.take(executor);
    if (task)
        RecordView::doRemove(task);
}

void Controller::isFinished(const Task::Object* task)
{
    Task::Object::Executor* executor = task->executor;
    // Each provider is asked only if it still maps the executor. An executor already forgotten,
    // for example one cancelled when its engine was detached, is not read back.
    if (executor) {
        Media::FileOpener* opener = dynamic_cast<Media::FileOpener*>(executor);
        Media::VideoDecoder* video = dynamic_cast<Media::VideoDecoder*>(executor);
        Media::AudioDecoder* audio = dynamic_cast<Media::AudioDecoder*>(executor);
        if (opener && fileProvider->executorToEngine.contains(opener))
            fileProvider->finalize(opener);
        else if (video && videoProvider->executorToEngine.contains(video))
            videoProvider->finalize(video);
        else if (audio && audioProvider->executorToEngine.contains(audio))
            audioProvider->finalize(audio);
    }
    // Removal of the finished task is deferred to a later event-loop turn rather than done inside
    // this delivery. The event is posted even when no provider matched, so the task is still
    // removed.
    QCoreApplication::postEvent(&reaper, new QEvent(QEvent::User));
    // Runs after finalize, which may have emptied a provider's executor map.
    updateBusyStatus();
}

void Controller::reapFinished()
{
    // The map orders by executor address.
    const QMap<Task::Object::Executor*, const Task::Object*> current = tasks;
    // Iterates over a copy because cancel takes entries out of tasks. The contains check skips
    // entries removed meanwhile, and only tasks marked finished are removed.
    for (auto it = current.begin(); it != current.end(); ++it)
        if (tasks.contains(it.key()) && it.value()->isFinished)
            cancel(it.key());
}

void Controller::updateBusyStatus()
{
    // Six maps decide it: a served record or a running executor in any provider keeps the
    // controller active.
    const bool active = !fileProvider->recordToEngine.isEmpty() || !fileProvider->executorToEngine.isEmpty() ||
                        !videoProvider->recordToEngine.isEmpty() || !videoProvider->executorToEngine.isEmpty() ||
                        !audioProvider->recordToEngine.isEmpty() || !audioProvider->executorToEngine.isEmpty();
    // Signals fire only on transitions. The first attached file emits isBusy; further work emits
    // nothing until all six maps are empty, which emits isIdle once.
    if (active && !busy) {
        busy = true;
        emit isBusy();
    } else if (!active && busy) {
        busy = false;
        emit isIdle();
    }
}

// Starting only creates a stream engine for the track; stopping goes through the stream provider's
// own detach.
void Controller::startProvidingStreams(const Media::Video* video) { videoProvider->attachEngine(video); }
void Controller::startProvidingStreams(const Media::Audio* audio) { audioProvider->attachEngine(audio); }
void Controller::stopProvidingStreams(const Media::Video* video) { videoProvider->detach(video); }
void Controller::stopProvidingStreams(const Media::Audio* audio) { audioProvider->detach(audio); }
// The file provider starts a new file opener for the track's index in its file.
void Controller::requestRawStream(const Media::Video* video) { fileProvider->requestRawStream(video); }
void Controller::requestRawStream(const Media::Audio* audio) { fileProvider->requestRawStream(audio); }
// The failure is turned into a failure of the track's whole file.
void Controller::decodingFailed(const Media::Video* video) { fileProvider->trackFailed(video); }
void Controller::decodingFailed(const Media::Audio* audio) { fileProvider->trackFailed(audio); }

// Each raw stream opened for a single track reaches the stream provider of its kind.
void Controller::processRawStream(const Media::Video* video, boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw)
{
    videoProvider->processRawStream(video, raw);
}

void Controller::processRawStream(const Media::Audio* audio, boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw)
{
    audioProvider->processRawStream(audio, raw);
}

Media::VideoDecoder* Controller::prepareDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw,
                                                boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoded,
                                                const std::set<long long>& positions)
{
    // The video creator gets the decoded stream and the preview positions as well as the raw
    // stream.
    return videoDecoderCreator->CreateVideoDecoder(raw, decoded, positions);
}

Media::AudioDecoder* Controller::prepareDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw,
                                                boost::intrusive_ptr<Zolvex::Proc::IStreamAudio>,
                                                const std::set<long long>&)
{
    // The audio creator gets only the raw stream; the decoded stream and the positions are
    // ignored.
    return audioDecoderCreator->CreateAudioDecoder(raw);
}

} // namespace Media

#pragma once

// Exports one composition into one file: asks the composition engine for
// the composition's picture and sound in the format the chosen preset makes
// of them, waits until both are served, then builds and starts a converter
// and relays its events as signals (from the converter's thread).

#include "Composition/View.h"
#include "Stream/View.h"
#include "libraries/logic/Scheduler.h"

#include <Zolvex/Proc/Converter>

#include <QObject>
#include <QString>

#include <boost/intrusive_ptr.hpp>

#include <memory>

namespace Export {

class PresetProvider;

class Transcoder : public QObject,
                   public Stream::View<Media::Video, Zolvex::Proc::IStreamVideo>,
                   public Stream::View<Media::Audio, Zolvex::Proc::IStreamAudio>,
                   public Composition::View,
                   public Zolvex::Proc::IConverterEvents
{
    Q_OBJECT
public:
    struct Data
    {
        const Composition::Object* composition = nullptr;
        QString outputPath;
        PresetProvider* presetProvider = nullptr;
    };

    explicit Transcoder(QObject* parent = nullptr);
    // Ends a run that is still going before the converter loses its receiver.
    ~Transcoder() override;

    // False, with the reason in `error`, when the input is unusable or the
    // preset makes nothing of it.
    bool initialize(Data data, QString& error);
    void stop();

    bool videoNeeded() const;
    bool audioNeeded() const;

    // What the composition engine is asked for.
    const Media::Video& exportVideoFormat() const { return videoFormat; }
    const Media::Audio& exportAudioFormat() const { return audioFormat; }

signals:
    void started();
    void progressChanged(int percent, int remaining);
    void stopped();
    void failed(QString message);

protected:
    typedef Stream::View<Media::Video, Zolvex::Proc::IStreamVideo> VideoRequests;
    typedef Stream::View<Media::Audio, Zolvex::Proc::IStreamAudio> AudioRequests;

    void changed(const Stream::VideoObject* p, const Stream::VideoObject* old,
                 const Stream::VideoObject* now) override;
    void changed(const Stream::AudioObject* p, const Stream::AudioObject* old,
                 const Stream::AudioObject* now) override;
    using Composition::View::changed;

    void OnException(Zolvex::Proc::IConverter& converter, boost::exception_ptr error) override;
    void OnProgress(Zolvex::Proc::IConverter& converter, int percent, long long position, int elapsed,
                    int remaining) override;
    void OnStart(Zolvex::Proc::IConverter& converter) override;
    void OnPause(Zolvex::Proc::IConverter& converter) override;
    void OnResume(Zolvex::Proc::IConverter& converter) override;
    void OnStop(Zolvex::Proc::IConverter& converter) override;

private:
    void tryToStart();
    bool configureVideo();
    bool configureAudio();
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo>
    configureFramerate(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video);
    void schedule();
    const Composition::Object* composition() const;
    void fail(boost::exception_ptr error);

    Stream::VideoObject videoRequest;
    Stream::AudioObject audioRequest;
    Media::Video videoFormat;
    Media::Audio audioFormat;
    std::unique_ptr<Scheduler<Transcoder>> scheduler;
    boost::intrusive_ptr<Zolvex::Proc::IConverter> converter;
    QString outputPath;
    PresetProvider* presetProvider = nullptr;
};

} // namespace Export

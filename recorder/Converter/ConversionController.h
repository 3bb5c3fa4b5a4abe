// Converts the recording on show in the review window to a preset, or
// losslessly without one, through the media SDK's transcoding controller,
// and relays its status and progress as Qt signals.
#pragma once

#include "Converter/AccelerateChecker.h"
#include "Converter/CutInterval.h"

#include <Zolvex/Conf/Preset>
#include <Zolvex/Proc/ConverterController>
#include <Zolvex/RefCount>
#include <Zolvex/ioPath>

#include <QObject>

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <mutex>

namespace Zolvex {
namespace Core {
class ReplacingFile;
}
namespace Pindrel {

class ConversionController : public QObject,
                             public virtual Zolvex::IRefCountable,
                             private virtual Zolvex::Proc::IConverterControllerStatusEvents,
                             private virtual Zolvex::Proc::IConverterControllerProgressEvents
{
    Q_OBJECT

public:
    struct Settings
    {
        Zolvex::ioPath sourceFile;
        Zolvex::ioPath outputFile;
        // The name whose numbered forms ("_1", "_2", ...) the file takes when
        // something took the output file's name during the run; empty: the
        // output file's own.
        Zolvex::ioPath numberedFrom;
        // Empty: the recording's own codecs, streams copied.
        boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset;
        CutInterval cutInterval;
        bool allowSuperSpeed = false;
    };

    static boost::intrusive_ptr<ConversionController> Create();
    ~ConversionController() override;

    long AddRef() const override;
    long GetRefCount() const override;
    long Release() const override;

    // Builds and loads the conversion; starts nothing. SDK failures pass
    // to the caller.
    void Initialize(const Settings& settings);
    // Starts the loaded conversion as a new run and returns its number, which
    // its status report carries; while a run goes on, resumes that one.
    int Start();
    void Pause();
    // The run's file is thrown away, also one the converter has just
    // finished, unless it has taken its name already.
    void Stop();
    // A run has not reported its end yet: a stopped one may still be ending,
    // and nothing else can be loaded until it has.
    bool IsRunning() const;
    AccelerateType GetAccelerateType() const { return m_accelerateType; }
    // Why the last run failed (status 4), in the media layer's words.
    std::string GetErrorText() const;
    // Where the last finished run's file went (UTF-8): the output file, or the
    // next free numbered name when a file took that name meanwhile.
    std::string GetSavedFile() const;

    // The description the last Initialize loaded, for tests.
    boost::intrusive_ptr<Zolvex::ClientAPI::TranscodingDescription> GetLastDescription() const { return m_description; }

signals:
    // 3 when the converter stopped (finished or stopped on request), 4 on an
    // error; `run` is the number Start gave the run.
    void ConversionStatusChanged(int status, int run);
    void ConversionProgressChanged(int progressPercent, int elapsedSeconds, int remainedSeconds);

private:
    ConversionController();

    void InitializeWithPreset(const Settings& settings);
    void InitializeWithoutPreset(const Settings& settings);
    // The run going on (0: none), and whether it was asked to stop.
    int CurrentRun(bool* stopped) const;
    // Ends `run` unless another has taken its place, noting where its file went.
    void EndRun(int run, const std::string& savedFile = std::string());

    void OnError(Zolvex::Proc::IConverterController& controller, const Zolvex::Proc::ProcessingError& error,
                 const std::string& text) override;
    void OnCompositionCreated(Zolvex::Proc::IConverterController& controller) override;
    void OnStart(Zolvex::Proc::IConverterController& controller) override;
    void OnPause(Zolvex::Proc::IConverterController& controller) override;
    void OnResume(Zolvex::Proc::IConverterController& controller) override;
    void OnStop(Zolvex::Proc::IConverterController& controller, const std::string& text) override;
    void OnProgressSource(Zolvex::Proc::IConverterController& controller, int sourceIndex, int percent) override;
    void OnProgressTotal(Zolvex::Proc::IConverterController& controller, int percent, long long position, int elapsed,
                         int remaining, const std::string& text) override;

    Zolvex::RefCountImpl m_refCount;
    Zolvex::Proc::IConverterControllerPtr m_controller;
    boost::intrusive_ptr<Zolvex::ClientAPI::TranscodingDescription> m_description;
    AccelerateType m_accelerateType = AccelerateNone;
    mutable std::mutex m_errorMutex;
    std::string m_errorText;
    // The output of the loaded conversion, written under a temporary name.
    std::mutex m_outputMutex;
    std::unique_ptr<Zolvex::Core::ReplacingFile> m_output;
    std::string m_numberedFrom;
    // The run going on: 0 once it has ended (a late report of it is then
    // ignored). Apart from the output, whose completion may take a while.
    mutable std::mutex m_runMutex;
    int m_run = 0;
    int m_lastRun = 0;
    bool m_stopRequested = false;
    std::string m_savedFile;
};

} // namespace Pindrel
} // namespace Zolvex

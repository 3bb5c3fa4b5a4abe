// Converts a recording to a preset in the converter process (MacConverter)
// and relays its status and progress as Qt signals. Signals come from the
// worker thread; receivers elsewhere get them queued.
#pragma once

#include "Converter/IFileConverter.h"
#include "Converter/MacConverter.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace Zolvex {
namespace Core {
class ReplacingFile;
}
namespace Pindrel {

class MacConverterWrapper : public QObject, public IFileConverter, public IConvertationNotificationHandler
{
    Q_OBJECT

public:
    explicit MacConverterWrapper(const std::string& programPath = MacConverter::DefaultProgramPath());
    // Stops a running conversion and waits for the worker and the child.
    ~MacConverterWrapper() override;

    // An existing output file is not replaced: "_1", "_2", ... go before
    // the extension, also for a file that takes the name while the
    // conversion runs. Returns at once.
    void StartConvertation(const Zolvex::Core::Property& fileSettings,
                           const boost::intrusive_ptr<Zolvex::Conf::IPreset>& preset) override;
    void StopConvertation() override;
    bool IsConverting() override;
    // UTF-8; once the conversion is complete, the name its file got.
    std::string GetOutputFilePath() const override;
    // Why the last conversion failed (after status 4); may be empty.
    std::string GetErrorText() const;

    void HandleStatusNotification(int status) override;
    void HandleProgressNotification(int progress) override;

signals:
    void ProcessConvertationStatus(int convertationStatus);
    void ProcessConvertationProgress(int convertationProgress);

private:
    std::unique_ptr<MacConverter> m_converter;
    std::atomic<int> m_state{0};
    mutable std::mutex m_pathMutex;
    QString m_outputFilePath;
    // The path asked for, whose numbered forms stand in when it is taken.
    QString m_numberedFrom;
    // Written under a temporary name until the converter reports success.
    std::unique_ptr<Zolvex::Core::ReplacingFile> m_output;
    // Why the output could not be made or completed.
    std::string m_errorText;
};

} // namespace Pindrel
} // namespace Zolvex

// Adds converted recordings to a media library that is a folder: the file is
// copied in under a free name, on a worker thread, reporting its progress.
// The copy appears under its name only once complete, and never in place of
// a file that took that name meanwhile.
#pragma once

#include <Zolvex/MediaExporter/ExportModule.h>

#include <QCheckBox>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Zolvex {
namespace MediaExporter {

class LibraryFolderExportModule : public IExportModule
{
public:
    static const int ModuleId = 1;

    // `folder`: the library; empty takes the user's videos folder.
    explicit LibraryFolderExportModule(const QString& folder = QString());
    // Copies still running are abandoned, leaving nothing behind.
    ~LibraryFolderExportModule() override;

    void RegisterEventListener(IExportModuleEventListener* listener) override;
    // Whether the library folder exists or can be made.
    bool IsReady() const override;
    void SetPreset(boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset) override;
    void ExportFile(const Zolvex::ioPath& path) override;
    void Flush() override;
    bool IsEnabled() const override;
    QWidget* GetWidget() override;
    int GetId() const override { return ModuleId; }
    void Describe(std::string& name, boost::container::flat_map<std::string, std::string>& parameters) const override;
    bool Confirm() override;
    void Recheck() override;

    QString GetFolder() const { return m_folder; }
    void SetEnabled(bool enabled);

private:
    void Notify(const Zolvex::ioPath& path, ExporterTask::State state);
    void NotifyProgress(const Zolvex::ioPath& path, int percent);
    // Worker: the copy of one file; false when it failed or was abandoned.
    bool Copy(const Zolvex::ioPath& path, const QString& folder);

    QString m_folder;
    // Goes with the panel it is shown in, which may be first.
    QPointer<QCheckBox> m_widget;
    std::vector<IExportModuleEventListener*> m_listeners;
    std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::atomic<bool> m_abandon{false};
    bool m_presetIsMovie = true;
};

} // namespace MediaExporter
} // namespace Zolvex

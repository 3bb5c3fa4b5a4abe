#include <Zolvex/MediaExporter/LibraryFolderExportModule.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <glog/logging.h>

namespace Zolvex {
namespace MediaExporter {

LibraryFolderExportModule::LibraryFolderExportModule(const QString& folder)
    : m_folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) : folder),
      m_widget(new QCheckBox(QObject::tr("Add to Videos library")))
{
    m_widget->setObjectName("libraryFolderExport");
    m_widget->setToolTip(QDir::toNativeSeparators(m_folder));
}

LibraryFolderExportModule::~LibraryFolderExportModule()
{
    Flush();
    // One never put in a panel is ours.
    if (m_widget && !m_widget->parent())
        delete m_widget.data();
}

void LibraryFolderExportModule::RegisterEventListener(IExportModuleEventListener* listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.push_back(listener);
}

bool LibraryFolderExportModule::IsReady() const
{
    return !m_folder.isEmpty() && QDir().mkpath(m_folder) && QFileInfo(m_folder).isWritable();
}

void LibraryFolderExportModule::SetPreset(boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset)
{
    // A library of movies takes no picture sequences.
    m_presetIsMovie = !preset || !Zolvex::Conf::IsImageContainer(preset->GetContainer());
    if (m_widget)
        m_widget->setEnabled(m_presetIsMovie);
}

bool LibraryFolderExportModule::IsEnabled() const
{
    return m_widget && m_widget->isChecked() && m_presetIsMovie;
}

void LibraryFolderExportModule::SetEnabled(bool enabled)
{
    if (m_widget)
        m_widget->setChecked(enabled);
}

QWidget* LibraryFolderExportModule::GetWidget()
{
    return m_widget;
}

void LibraryFolderExportModule::Describe(std::string& name,
                                         boost::container::flat_map<std::string, std::string>& parameters) const
{
    name = "LIBRARY_FOLDER";
    parameters.clear();
}

bool LibraryFolderExportModule::Confirm()
{
    LOG(WARNING) << "Library folder not usable: " << m_folder.toStdString();
    return false;
}

void LibraryFolderExportModule::Recheck()
{
    if (m_widget)
        m_widget->setToolTip(QDir::toNativeSeparators(m_folder));
}

void LibraryFolderExportModule::Notify(const Zolvex::ioPath& path, ExporterTask::State state)
{
    std::vector<IExportModuleEventListener*> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listeners = m_listeners;
    }
    for (IExportModuleEventListener* listener : listeners)
        listener->FileStateChanged(path, ModuleId, state);
}

void LibraryFolderExportModule::ExportFile(const Zolvex::ioPath& path)
{
    Notify(path, ExporterTask::StateInProgress);
    const QString folder = m_folder;
    std::thread worker([this, path, folder] {
        const QFileInfo source(QString::fromStdString(path.utf8string()));
        bool ok = QDir().mkpath(folder) && source.isFile();
        if (ok) {
            QString target = QDir(folder).filePath(source.fileName());
            for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
                target = QDir(folder).filePath(QString("%1_%2.%3").arg(source.completeBaseName()).arg(n).arg(source.suffix()));
            ok = QFile::copy(source.absoluteFilePath(), target);
            if (!ok)
                QFile::remove(target);
        }
        if (!ok)
            LOG(ERROR) << "Could not add " << path.utf8string() << " to " << folder.toStdString();
        Notify(path, ok ? ExporterTask::StateSucceeded : ExporterTask::StateFailed);
    });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workers.push_back(std::move(worker));
}

void LibraryFolderExportModule::Flush()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace MediaExporter
} // namespace Zolvex

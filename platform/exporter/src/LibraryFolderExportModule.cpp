/*
 * Copies each exported file into a library folder on a thread of its own and reports its state and
 * copy progress to the registered listeners. ExportFile reports the file as in progress on the
 * caller's thread, then starts a worker that runs Copy and reports success or failure. m_mutex
 * guards the listener list and the worker list, which are shared between the caller and the
 * workers. Flush joins every worker started so far. The destructor sets m_abandon before flushing,
 * so running copies stop at their next block and report nothing.
 */
#include <Zolvex/MediaExporter/LibraryFolderExportModule.h>

#include <Zolvex/Core/Exceptions>
#include <Zolvex/Core/ReplacingFile>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <glog/logging.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Zolvex {
namespace MediaExporter {

// An empty folder argument falls back to the platform's movies location. The checkbox starts
// without a parent, so this object owns it until a panel adopts it.
LibraryFolderExportModule::LibraryFolderExportModule(const QString& folder)
    : m_folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) : folder),
      m_widget(new QCheckBox(QObject::tr("Add to Videos library")))
{
    m_widget->setObjectName("libraryFolderExport");
    m_widget->setToolTip(QDir::toNativeSeparators(m_folder));
}

LibraryFolderExportModule::~LibraryFolderExportModule()
{
    // This must be set before Flush. Otherwise copies still in their loop would run to the end,
    // and their workers would notify listeners that may already be gone.
    m_abandon = true;
    // Joining here keeps any worker from using this object after it is destroyed.
    Flush();
    // One never put in a panel is ours.
    if (m_widget && !m_widget->parent())
        delete m_widget.data();
}

void LibraryFolderExportModule::RegisterEventListener(IExportModuleEventListener* listener)
{
    // Workers read the list from their own threads in Notify and NotifyProgress, so it is changed
    // only under the lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.push_back(listener);
}

bool LibraryFolderExportModule::IsReady() const
{
    // mkpath also succeeds when the folder already exists, so this check creates a missing library
    // folder as a side effect. An empty location gives false.
    return !m_folder.isEmpty() && QDir().mkpath(m_folder) && QFileInfo(m_folder).isWritable();
}

void LibraryFolderExportModule::SetPreset(boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset)
{
    // A library of movies takes no picture sequences.
    m_presetIsMovie = !preset || !Zolvex::Conf::IsImageContainer(preset->GetContainer());
    // setEnabled only greys the box out and keeps its checked state. IsEnabled therefore also
    // tests m_presetIsMovie, so a box that stays checked under a picture preset still counts as
    // off.
    if (m_widget)
        m_widget->setEnabled(m_presetIsMovie);
}

bool LibraryFolderExportModule::IsEnabled() const
{
    // m_widget is a QPointer and becomes null once its panel deletes it; from then on the module
    // reports itself disabled.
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
    // Any entries the caller passed in are removed, because this module has no parameters to
    // describe.
    parameters.clear();
}

bool LibraryFolderExportModule::Confirm()
{
    // The user is never asked here: the call only logs, and the answer is always no.
    LOG(WARNING) << "Library folder not usable: " << m_folder.toStdString();
    return false;
}

void LibraryFolderExportModule::Recheck()
{
    // Only the tooltip is refreshed; m_folder itself is not looked up again.
    if (m_widget)
        m_widget->setToolTip(QDir::toNativeSeparators(m_folder));
}

void LibraryFolderExportModule::Notify(const Zolvex::ioPath& path, ExporterTask::State state)
{
    std::vector<IExportModuleEventListener*> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Calls are made on a copy outside the lock, so a listener that registers another listener
        // from its callback cannot deadlock, and the list cannot change while the loop runs.
        listeners = m_listeners;
    }
    for (IExportModuleEventListener* listener : listeners)
        listener->FileStateChanged(path, ModuleId, state);
}

void LibraryFolderExportModule::NotifyProgress(const Zolvex::ioPath& path, int percent)
{
    std::vector<IExportModuleEventListener*> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listeners = m_listeners;
    }
    for (IExportModuleEventListener* listener : listeners)
        listener->FileProgressChanged(path, ModuleId, percent);
}

bool LibraryFolderExportModule::Copy(const Zolvex::ioPath& path, const QString& folder)
{
    const QFileInfo info(QString::fromStdString(path.utf8string()));
    QFile source(info.absoluteFilePath());
    // isFile rejects missing paths and directories before anything is created in the library.
    if (!info.isFile() || !source.open(QIODevice::ReadOnly)) {
        LOG(ERROR) << "Could not read " << path.utf8string() << ": " << source.errorString().toStdString();
        return false;
    }
    // The folder is made again here because it may have been removed since IsReady was checked.
    if (!QDir().mkpath(folder)) {
        LOG(ERROR) << "Could not make the library folder " << folder.toStdString();
        return false;
    }
    const QDir library(folder);
    // The first free name from `n` on: "name.ext", then "name_1.ext" ...
    // (the file's name as it is, never read as a format).
    const auto freeName = [&](int& n) {
        for (;; ++n) {
            const QString name =
                n == 0 ? info.fileName()
                       : QStringLiteral("%1_%2.%3").arg(info.completeBaseName(), QString::number(n), info.suffix());
            const QString target = library.filePath(name);
            if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
                return target;
        }
    };
    int n = 0;
    QString target = freeName(n);
    // Written beside and given its name when complete: a full disk or a
    // folder removed meanwhile fails the copy instead of leaving half a file.
    std::unique_ptr<Zolvex::Core::ReplacingFile> written;
    QFile out;
    try {
        // The ReplacingFile constructor may throw a boost::exception. That fails this copy only,
        // and nothing is written.
        written.reset(new Zolvex::Core::ReplacingFile(Zolvex::ioPath(QFile::encodeName(target).toStdString())));
        // Data goes to the path that ReplacingFile hands out, not to target. The target name is
        // taken only at commit time.
        out.setFileName(QFile::decodeName(written->GetPath().utf8string().c_str()));
    } catch (const boost::exception& e) {
        LOG(ERROR) << "Could not write " << target.toStdString() << ": " << Zolvex::GetDescription(e);
        return false;
    }
    if (!out.open(QIODevice::WriteOnly)) {
        LOG(ERROR) << "Could not write " << target.toStdString() << ": " << out.errorString().toStdString();
        return false;
    }
    const qint64 total = source.size();
    qint64 copied = 0;
    int reported = -1;
    // A 1 MiB buffer is used, so an abandoned copy stops within one such block of I/O.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        if (m_abandon) {
            LOG(WARNING) << "Adding " << path.utf8string() << " to " << folder.toStdString() << " abandoned";
            return false;
        }
        const qint64 read = source.read(buffer.data(), qint64(buffer.size()));
        if (read < 0) {
            LOG(ERROR) << "Could not read " << path.utf8string() << ": " << source.errorString().toStdString();
            return false;
        }
        // A read of zero bytes is the end of the source. An empty source breaks out here at once
        // and sends no progress at all.
        if (read == 0)
            break;
        if (out.write(buffer.data(), read) != read) {
            LOG(ERROR) << "Could not write " << target.toStdString() << ": " << out.errorString().toStdString();
            return false;
        }
        copied += read;
        // For example, 3 MiB copied of 10 MiB gives 30. A source whose size reads as 0 but still
        // yields data reports 100.
        const int percent = total > 0 ? int(std::min<qint64>(100, copied * 100 / total)) : 100;
        // Only changes are sent, so even a very large file sends at most 101 progress reports
        // instead of one per block.
        if (percent != reported) {
            reported = percent;
            NotifyProgress(path, percent);
        }
    }
    // Every step up to the close may report what the disk (or a network
    // share's quota) refused: a copy is done only when all of them agree.
    // The sync goes through the descriptor that wrote, which alone is sure
    // to hear of a failed write-back.
    if (!out.flush()) {
        LOG(ERROR) << "Could not write " << target.toStdString() << ": " << out.errorString().toStdString();
        return false;
    }
    // errno here comes from fsync, so strerror describes that failure.
    if (::fsync(out.handle()) != 0) {
        LOG(ERROR) << "Could not write " << target.toStdString() << ": " << std::strerror(errno);
        return false;
    }
    // Errors reported by the close are checked next; only then is the data taken as written.
    out.close();
    if (out.error() != QFileDevice::NoError) {
        LOG(ERROR) << "Could not write " << target.toStdString() << ": " << out.errorString().toStdString();
        return false;
    }
    // Never over a file that took the name meanwhile (another copy, or one
    // the user saved): the next free name then.
    try {
        // The int argument is ignored. Each retry moves n past the name that was just taken, and
        // target is kept in step so that a failure logs the last name tried. Only the file name is
        // returned, encoded the way the file system expects, so the copy stays in the folder it
        // was written in.
        written->CommitUnderFreeName([&](int) {
            target = freeName(++n);
            return QFile::encodeName(QFileInfo(target).fileName()).toStdString();
        });
    } catch (const boost::exception& e) {
        LOG(ERROR) << "Could not write " << target.toStdString() << ": " << Zolvex::GetDescription(e);
        return false;
    }
    return true;
}

void LibraryFolderExportModule::ExportFile(const Zolvex::ioPath& path)
{
    // Reported on the caller's thread before the worker exists, so listeners always hear "in
    // progress" before any progress or result for this file.
    Notify(path, ExporterTask::StateInProgress);
    const QString folder = m_folder;
    // There is one thread per file, so several copies can run at once. Copies of files with the
    // same name then race for a name, which the free-name commit settles.
    std::thread worker([this, path, folder] {
        const bool ok = Copy(path, folder);
        if (m_abandon)
            return; // the listeners may be going too
        if (!ok)
            LOG(ERROR) << "Could not add " << path.utf8string() << " to " << folder.toStdString();
        Notify(path, ok ? ExporterTask::StateSucceeded : ExporterTask::StateFailed);
    });
    // The worker may already be running by now. Only the list of threads is guarded here, not the
    // worker itself.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workers.push_back(std::move(worker));
}

void LibraryFolderExportModule::Flush()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The list is swapped out under the lock and joined outside it, so workers that lock
        // m_mutex in Notify are not blocked by the join. Workers started after the swap are left
        // for a later Flush.
        workers.swap(m_workers);
    }
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace MediaExporter
} // namespace Zolvex

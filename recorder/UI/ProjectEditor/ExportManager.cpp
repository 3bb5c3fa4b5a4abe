/*
 * Keeps the export modules by id and registers its inner adapter as the listener of each module
 * added. It handles the modules' reports once the adapter has forwarded them. ExportFile records a
 * task for the path before any enabled module starts. FileStateChanged updates that task per
 * module and emits Exported for each success or failure. It also deletes the progress dialog that
 * FileProgressChanged creates, once the task as a whole is no longer in progress.
 */
#include "UI/ProjectEditor/ExportManager.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/Application.h>
#include <Zolvex/MediaExporter/LibraryFolderExportModule.h>
#include <Zolvex/Util/Utils.h>

#include <QProgressDialog>

#include <boost/bind/bind.hpp>

namespace Zolvex {
namespace Pindrel {

using Zolvex::MediaExporter::ExporterTask;
using Zolvex::MediaExporter::IExportModule;

ExportManager::ExportManagerGUIAdapter::ExportManagerGUIAdapter(
    Zolvex::MediaExporter::IExportModuleEventListener& target)
    : m_target(target)
{
}

void ExportManager::ExportManagerGUIAdapter::FileStateChanged(const Zolvex::ioPath& path, int moduleId,
                                                              ExporterTask::State state)
{
    Zolvex::MediaExporter::IExportModuleEventListener* target = &m_target;
    // The path and values are captured by copy, so the call can run after the reporting thread has
    // moved on; only the target is held by pointer.
    m_forwarder.Forward([target, path, moduleId, state] { target->FileStateChanged(path, moduleId, state); });
}

void ExportManager::ExportManagerGUIAdapter::FileProgressChanged(const Zolvex::ioPath& path, int moduleId,
                                                                 int percent)
{
    Zolvex::MediaExporter::IExportModuleEventListener* target = &m_target;
    m_forwarder.Forward([target, path, moduleId, percent] { target->FileProgressChanged(path, moduleId, percent); });
}

ExportManager::ExportManager(QObject* parent) : QObject(parent), m_adapter(*this)
{
    // Registered so that std::string and the parameter map can travel through queued signal
    // connections, such as Exported.
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<ZvExportParameters>("boost::container::flat_map<std::string,std::string>");
    AddModule(boost::shared_ptr<IExportModule>(new Zolvex::MediaExporter::LibraryFolderExportModule()));
}

ExportManager::ExportManager(QObject* parent, const QList<boost::shared_ptr<IExportModule> >& modules)
    : QObject(parent), m_adapter(*this)
{
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<ZvExportParameters>("boost::container::flat_map<std::string,std::string>");
    for (const auto& module : modules)
        AddModule(module);
}

void ExportManager::AddModule(boost::shared_ptr<IExportModule> module)
{
    // A module whose id is already present replaces the earlier entry in the map.
    m_modules[module->GetId()] = module;
    module->RegisterEventListener(&m_adapter);
}

ExportManager::~ExportManager()
{
    // Modules first: their workers may still report to the adapter. A module
    // going abandons what it still copies rather than holding up the quit.
    Modules modules;
    modules.swap(m_modules);
    modules.clear();
    delete m_progress.data();
}

QList<QWidget*> ExportManager::GetExporterWidgets() const
{
    QList<QWidget*> widgets;
    // Each loop works on a copy of the map, so its iteration stays valid even if a module's call
    // changes m_modules.
    const Modules modules = m_modules;
    for (const auto& entry : modules)
        if (QWidget* widget = entry.second->GetWidget())
            widgets.append(widget);
    return widgets;
}

void ExportManager::OnPresetChanged(boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset)
{
    const Modules modules = m_modules;
    for (const auto& entry : modules)
        entry.second->SetPreset(preset);
}

bool ExportManager::RecheckModules()
{
    bool result = true;
    const Modules modules = m_modules;
    for (const auto& entry : modules) {
        // Every module is rechecked. After the first enabled, unready module that is not
        // confirmed, result stays false and no later module is asked to confirm.
        entry.second->Recheck();
        if (result && entry.second->IsEnabled() && !entry.second->IsReady())
            result = entry.second->Confirm();
    }
    return result;
}

void ExportManager::ExportFile(const std::string& path)
{
    // The task exists before any module starts, so reports on this path are not dropped. Exporting
    // the same path again replaces its task.
    m_tasks[Zolvex::ioPath(path)] = ExporterTask(path, Zolvex::ioPath(path));
    const Modules modules = m_modules;
    for (const auto& entry : modules)
        if (entry.second->IsEnabled())
            entry.second->ExportFile(Zolvex::ioPath(path));
}

void ExportManager::Flush()
{
    const Modules modules = m_modules;
    for (const auto& entry : modules)
        entry.second->Flush();
}

void ExportManager::FileProgressChanged(const Zolvex::ioPath& path, int, int percent)
{
    const auto task = m_tasks.find(path);
    // Reports for an unknown path, or for a task no longer in progress, are dropped.
    if (task == m_tasks.end() || task->second.GetState() != ExporterTask::StateInProgress)
        return;
    if (!m_progress) {
        // Shown only when the copy takes longer than a moment.
        m_progress = new QProgressDialog(tr("Adding the recording to the media library..."), QString(), 0, 100);
        m_progress->setObjectName("mediaLibraryProgress");
        m_progress->setWindowTitle(tr("Media Library"));
        m_progress->setMinimumDuration(1000);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setValue(0);
    }
    m_progress->setValue(percent);
}

void ExportManager::FileStateChanged(const Zolvex::ioPath& path, int moduleId, ExporterTask::State state)
{
    auto task = m_tasks.find(path);
    if (task == m_tasks.end())
        return;
    // The module's state is stored even when its id is not found below.
    task->second.SetState(moduleId, state);
    const ExporterTask::State overall = task->second.GetState();
    auto module = m_modules.find(moduleId);
    if (module == m_modules.end())
        return;
    std::string name;
    boost::container::flat_map<std::string, std::string> parameters;
    module->second->Describe(name, parameters);
    // QPointer makes this check read a dialog deleted elsewhere as null.
    if (m_progress && overall != ExporterTask::StateInProgress)
        delete m_progress.data();
    // Only success and failure are announced, once per module report.
    if (state == ExporterTask::StateFailed)
        emit Exported(name, false, parameters);
    else if (state == ExporterTask::StateSucceeded)
        emit Exported(name, true, parameters);
    // The warning needs both conditions: the task failed overall and the library-folder module is
    // one of those that failed.
    if (overall == ExporterTask::StateFailed &&
        task->second.GetState(Zolvex::MediaExporter::LibraryFolderExportModule::ModuleId) == ExporterTask::StateFailed) {
        Zolvex::App::AlertBox::Exec(0, QString(),
                                    tr("Warning. The recording could not be added to the media library folder."),
                                    QMessageBox::Ok, nullptr);
    }
}

} // namespace Pindrel
} // namespace Zolvex

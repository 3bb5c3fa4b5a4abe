// Hands converted recordings to the media-library export modules, tracks
// each file's state per module and reports every finished export.
#pragma once

#include <Zolvex/MediaExporter/ExportModule.h>
#include <Zolvex/Util/FunctorExecutionForwarder.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include <boost/container/flat_map.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

class QWidget;

Q_DECLARE_METATYPE(std::string)
typedef boost::container::flat_map<std::string, std::string> ZvExportParameters;
Q_DECLARE_METATYPE(ZvExportParameters)

namespace Zolvex {
namespace Pindrel {

class ExportManager : public QObject, public virtual Zolvex::MediaExporter::IExportModuleEventListener
{
    Q_OBJECT
public:
    typedef boost::container::flat_map<int, boost::shared_ptr<Zolvex::MediaExporter::IExportModule> > Modules;

    explicit ExportManager(QObject* parent);
    // For tests: other modules than the standard one.
    ExportManager(QObject* parent, const QList<boost::shared_ptr<Zolvex::MediaExporter::IExportModule> >& modules);
    ~ExportManager() override;

    QList<QWidget*> GetExporterWidgets() const;
    void OnPresetChanged(boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset);
    bool RecheckModules();
    void ExportFile(const std::string& path);
    void Flush();
    void FileStateChanged(const Zolvex::ioPath& path, int moduleId,
                          Zolvex::MediaExporter::ExporterTask::State state) override;
    // Shows how far the copies are, once one takes a while.
    void FileProgressChanged(const Zolvex::ioPath& path, int moduleId, int percent) override;

    const Modules& GetModules() const { return m_modules; }
    // Null while nothing is being exported.
    QProgressDialog* GetProgressDialog() const { return m_progress; }

signals:
    void Exported(const std::string& moduleName, bool success,
                  const boost::container::flat_map<std::string, std::string>& moduleParameters);

private:
    // Brings the modules' reports, from any thread, to the GUI thread.
    class ExportManagerGUIAdapter : public virtual Zolvex::MediaExporter::IExportModuleEventListener
    {
    public:
        explicit ExportManagerGUIAdapter(Zolvex::MediaExporter::IExportModuleEventListener& target);
        void FileStateChanged(const Zolvex::ioPath& path, int moduleId,
                              Zolvex::MediaExporter::ExporterTask::State state) override;
        void FileProgressChanged(const Zolvex::ioPath& path, int moduleId, int percent) override;

    private:
        Zolvex::MediaExporter::IExportModuleEventListener& m_target;
        Zolvex::Util::FunctorExecutionForwarder m_forwarder;
    };

    void AddModule(boost::shared_ptr<Zolvex::MediaExporter::IExportModule> module);

    Modules m_modules;
    boost::container::flat_map<Zolvex::ioPath, Zolvex::MediaExporter::ExporterTask> m_tasks;
    ExportManagerGUIAdapter m_adapter;
    QPointer<QProgressDialog> m_progress;
};

} // namespace Pindrel
} // namespace Zolvex

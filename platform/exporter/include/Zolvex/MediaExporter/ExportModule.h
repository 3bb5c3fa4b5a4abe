// Export modules hand a converted file to a media library; a manager drives
// them and hears from them through an event listener.
#pragma once

#include <Zolvex/Conf/Preset>
#include <Zolvex/ioPath>

#include <boost/container/flat_map.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

class QWidget;

namespace Zolvex {
namespace MediaExporter {

// One file handed to the modules, with each module's state for it.
class ExporterTask
{
public:
    enum State
    {
        StateNone = 0,
        StateInProgress = 1,
        StateFailed = 2,
        StateSucceeded = 3
    };

    ExporterTask() = default;
    ExporterTask(const std::string& name, const Zolvex::ioPath& path) : m_name(name), m_path(path) {}

    void SetState(int moduleId, State state) { m_states[moduleId] = state; }
    State GetState(int moduleId) const;
    // Failed when any module failed, in progress while any still works,
    // succeeded when every module that took the file succeeded.
    State GetState() const;
    const std::string& GetName() const { return m_name; }
    const Zolvex::ioPath& GetPath() const { return m_path; }

private:
    std::string m_name;
    Zolvex::ioPath m_path;
    std::map<int, State> m_states;
};

class IExportModuleEventListener
{
public:
    virtual ~IExportModuleEventListener() {}
    // May come from a thread of the module's own.
    virtual void FileStateChanged(const Zolvex::ioPath& path, int moduleId, ExporterTask::State state) = 0;
    // How far a file in progress is, 0 to 100; from the module's thread.
    virtual void FileProgressChanged(const Zolvex::ioPath& /*path*/, int /*moduleId*/, int /*percent*/) {}
};

class IExportModule
{
public:
    virtual ~IExportModule() {}
    virtual void RegisterEventListener(IExportModuleEventListener* listener) = 0;
    // Whether the module can take a file now without asking the user.
    virtual bool IsReady() const = 0;
    virtual void SetPreset(boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset) = 0;
    // Starts the export and returns; the listeners hear how it goes.
    virtual void ExportFile(const Zolvex::ioPath& path) = 0;
    // Returns once every file handed so far has been dealt with.
    virtual void Flush() = 0;
    virtual bool IsEnabled() const = 0;
    // May be null; owned by the module.
    virtual QWidget* GetWidget() = 0;
    virtual int GetId() const = 0;
    virtual void Describe(std::string& name, boost::container::flat_map<std::string, std::string>& parameters) const = 0;
    // Asks the user whether to go on although the module is not ready.
    virtual bool Confirm() = 0;
    virtual void Recheck() = 0;
};

} // namespace MediaExporter
} // namespace Zolvex

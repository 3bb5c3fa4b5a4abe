#include "ApplicationController/AppMutexLocker.h"

#include <App/HandoffIdentity.h>
#include <Zolvex/App/SingleInstance.h>

#include <QDir>
#include <glog/logging.h>

namespace Zolvex {
namespace Util {

namespace {

// The runtime folder of the editor's hand-off socket and lock: checked to
// belong to the user and be closed to others (XDG_RUNTIME_DIR, else a private
// folder of the user's own under the temporary folder).
QString UserRuntimeFolder()
{
    QString folder = Zolvex::App::Handoff::RuntimeFolder();
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

} // namespace

AppMutexLocker::AppMutexLocker(std::vector<std::string> names, const QString& folder)
    : m_folder(folder.isEmpty() ? UserRuntimeFolder() : folder)
{
    for (const std::string& name : names)
        m_handles.emplace(name, nullptr);
}

AppMutexLocker::~AppMutexLocker()
{
    UnlockAppMutex();
}

bool AppMutexLocker::TryLockAppMutex()
{
    QDir().mkpath(m_folder);
    std::vector<std::string> taken;
    for (auto& entry : m_handles) {
        if (entry.second)
            continue;
        auto* lock = new Zolvex::App::SingleInstance(QString::fromStdString(entry.first), m_folder);
        if (lock->isRunning()) {
            delete lock;
            LOG(INFO) << "Single-instance name " << entry.first << " is held by another process";
            for (const std::string& name : taken)
                Unlock(name);
            return false;
        }
        entry.second = lock;
        taken.push_back(entry.first);
    }
    return true;
}

void AppMutexLocker::UnlockAppMutex()
{
    for (auto& entry : m_handles)
        Unlock(entry.first);
}

void AppMutexLocker::Unlock(const std::string& name)
{
    const auto it = m_handles.find(name);
    if (it == m_handles.end() || !it->second)
        return;
    delete it->second;
    it->second = nullptr;
}

bool AppMutexLocker::IsLocked(const std::string& name) const
{
    const auto it = m_handles.find(name);
    return it != m_handles.end() && it->second;
}

} // namespace Util
} // namespace Zolvex

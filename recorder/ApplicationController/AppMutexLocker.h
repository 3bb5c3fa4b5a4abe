// The recorder's single-instance lock over a list of names. Each name is a
// lock file in a folder of the user's own, so a second recorder of the same
// user is kept out and two recorders never pick the same project number; a
// lock left by a process that died does not count.
#pragma once

#include <QString>
#include <map>
#include <string>
#include <vector>

namespace Zolvex {
namespace App {
class SingleInstance;
}
namespace Util {

class ILocker
{
public:
    // True when every name is now held by this process.
    virtual bool TryLockAppMutex() = 0;
    virtual void UnlockAppMutex() = 0;
    virtual ~ILocker() {}
};

class AppMutexLocker : public ILocker
{
public:
    // Equal names share one entry. The lock files go into the user's
    // runtime folder unless `folder` names another.
    explicit AppMutexLocker(std::vector<std::string> names, const QString& folder = QString());
    ~AppMutexLocker() override;

    AppMutexLocker(const AppMutexLocker&) = delete;
    AppMutexLocker& operator=(const AppMutexLocker&) = delete;

    // All or nothing: when another process holds a name, whatever this call
    // took is given back and the answer is false.
    bool TryLockAppMutex() override;
    void UnlockAppMutex() override;
    // Releases one name; a name never given or already released is ignored.
    void Unlock(const std::string& name);

    bool IsLocked(const std::string& name) const;
    // The folder the lock files live in.
    QString GetFolder() const { return m_folder; }

private:
    QString m_folder;
    std::map<std::string, Zolvex::App::SingleInstance*> m_handles;
};

} // namespace Util
} // namespace Zolvex

// One running copy per id: a lock file (in the temporary folder unless a
// folder is given), released by the destructor and, should the process die,
// found stale by the next copy.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLockFile;

namespace Zolvex {
namespace App {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& id, QObject* parent = nullptr);
    // The lock file lives in `folder` (for a per-user lock, a folder only
    // the user can write, such as the runtime folder).
    SingleInstance(const QString& id, const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another copy held the id at construction (or still does
    // after a failed wait); this copy then does not hold it.
    bool isRunning() const { return !m_held; }
    // Waits up to `milliseconds` for the other copy to go and takes the id;
    // true once this copy holds it.
    bool waitForOtherInstance(long long milliseconds);

    QString lockFilePath() const;

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};

} // namespace App
} // namespace Zolvex

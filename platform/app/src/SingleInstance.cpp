#include <Zolvex/App/SingleInstance.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <climits>
#include <glog/logging.h>

namespace Zolvex {
namespace App {

namespace {

// The id is free text (a product name with spaces and a version); a hash
// makes a safe file name of it.
QString LockPath(const QString& id, const QDir& folder)
{
    const QByteArray hash = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder.filePath(QStringLiteral("zolvex-instance-%1.lock").arg(QString::fromLatin1(hash)));
}

} // namespace

SingleInstance::SingleInstance(const QString& id, QObject* parent)
    : SingleInstance(id, QDir::tempPath(), parent)
{
}

SingleInstance::SingleInstance(const QString& id, const QString& folder, QObject* parent)
    : QObject(parent), m_path(LockPath(id, QDir(folder))), m_lock(new QLockFile(m_path))
{
    m_lock->setStaleLockTime(0); // only a dead owner makes a lock stale
    m_held = m_lock->tryLock(0);
    if (!m_held)
        LOG(INFO) << "Another instance holds '" << id.toStdString() << "'";
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::waitForOtherInstance(long long milliseconds)
{
    if (!m_held)
        m_held = m_lock->tryLock(int(std::min<long long>(std::max(milliseconds, 0LL), INT_MAX)));
    return m_held;
}

QString SingleInstance::lockFilePath() const
{
    return m_path;
}

} // namespace App
} // namespace Zolvex

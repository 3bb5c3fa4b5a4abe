#include "App/Oromel/Linux/DorunCommunication.h"

#include "App/EditorProcesses.h"
#include "App/HandoffIdentity.h"

#include <QByteArray>
#include <QDataStream>
#include <QLocalSocket>
#include <QProcess>
#include <QStringList>

#include <boost/thread/thread.hpp>
#include <glog/logging.h>

#include <algorithm>
#include <thread>
#include <unistd.h>

namespace Zolvex {
namespace App {

namespace {

const char* const kCannotConnect = "Cannot connect to dorun";
const char* const kCannotSend = "Cannot send file to dorun";
const char* const kCannotStart = "Cannot start dorun";

// The other processes of this user and runtime folder that run the editor.
QList<pid_t> OtherEditors(const QString& editorPath)
{
    QList<pid_t> running = Handoff::ProcessesRunning(Handoff::ResolvedExecutable(editorPath));
    running.removeAll(::getpid());
    return running;
}

// The youngest of the editors; negative when no age can be told.
std::chrono::milliseconds YoungestAge(const QList<pid_t>& editors)
{
    std::chrono::milliseconds youngest(-1);
    for (pid_t pid : editors)
    {
        const std::chrono::milliseconds age = Handoff::ProcessAge(pid);
        if (age.count() >= 0 && (youngest.count() < 0 || age < youngest))
            youngest = age;
    }
    return youngest;
}

template <class Duration>
void InterruptibleSleep(Duration d)
{
    boost::this_thread::sleep_for(boost::chrono::milliseconds(
        std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
}

} // namespace

DorunCommunication::DorunCommunication(const std::string& path)
    : m_editorPath(QString::fromUtf8(path.c_str()))
    , m_serverName(Handoff::SocketName())
    , m_watcher(nullptr)
{
}

DorunCommunication::~DorunCommunication()
{
    StopWatcher();
}

void DorunCommunication::SetTiming(const Timing& timing)
{
    std::lock_guard<std::mutex> lock(m_watcherMutex);
    StopWatcherLocked();
    m_timing = timing;
}

DorunCommunication::Timing DorunCommunication::GetTiming() const
{
    return m_timing;
}

bool DorunCommunication::AddFile(const std::string& file, std::string* error)
{
    StopWatcher();
    const QString path = QString::fromUtf8(file.c_str());

    // The editor of this user and runtime folder answers on its socket:
    // asking there first, an editor elsewhere never takes the file.
    QLocalSocket socket;
    const char* problem = nullptr;
    if (!Connect(socket))
    {
        if (OtherEditors(m_editorPath).isEmpty())
        {
            // An argument list, never a command line: the path is passed as
            // is, whatever characters it holds.
            const QStringList arguments{QString::fromLatin1(Handoff::InputFileOption), path};
            if (!QProcess::startDetached(m_editorPath, arguments))
            {
                LOG(ERROR) << kCannotStart;
                if (error)
                    *error = kCannotStart;
                return false;
            }
            StartWatcher(true);
            return true;
        }
        problem = WaitForEditorSocket(socket);
    }
    if (!problem)
        problem = Send(socket, path);
    StartWatcher(!problem);
    if (!problem)
        return true;
    // The caller shows why a hand-off failed; the text is the log line's.
    if (error)
        *error = problem;
    return false;
}

bool DorunCommunication::Connect(QLocalSocket& socket) const
{
    if (m_serverName.isEmpty())
        return false;
    socket.connectToServer(m_serverName, QIODevice::WriteOnly);
    // A local connection is made or refused at once; only a full backlog waits.
    if (socket.waitForConnected(1000))
        return true;
    socket.abort();
    return false;
}

const char* DorunCommunication::WaitForEditorSocket(QLocalSocket& socket) const
{
    // Only an editor that has just started may still be opening its socket;
    // one that has run for the whole budget, or has quit, will not answer.
    bool told = false;
    for (;;)
    {
        const std::chrono::milliseconds youngest = YoungestAge(OtherEditors(m_editorPath));
        if (youngest.count() < 0 || youngest + m_timing.connectRetry >= m_timing.connectBudget)
        {
            LOG(WARNING) << kCannotConnect;
            return kCannotConnect;
        }
        if (!told)
            LOG(INFO) << "Waiting for dorun to open its socket";
        told = true;
        std::this_thread::sleep_for(m_timing.connectRetry);
        if (Connect(socket))
            return nullptr;
    }
}

const char* DorunCommunication::Send(QLocalSocket& socket, const QString& file) const
{
    // One connection per hand-off: the editor reads one string from each.
    QByteArray message;
    {
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream.setVersion(Handoff::StreamVersion);
        stream << file;
    }
    bool sent = socket.write(message) == message.size();
    while (sent && socket.bytesToWrite() > 0)
        sent = socket.waitForBytesWritten(std::max<int>(static_cast<int>(m_timing.connectBudget.count()), 1000));
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    if (sent)
        return nullptr;
    LOG(WARNING) << kCannotSend;
    return kCannotSend;
}

void DorunCommunication::RegisterSubscribers(IDorunCommunicationNotificationHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_watcherMutex);
    StopWatcherLocked();
    std::lock_guard<std::mutex> handlersLock(m_handlersMutex);
    if (std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end())
        m_handlers.push_back(handler);
}

void DorunCommunication::UnregisterSubscribers(IDorunCommunicationNotificationHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_watcherMutex);
    StopWatcherLocked();
    std::lock_guard<std::mutex> handlersLock(m_handlersMutex);
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
}

void DorunCommunication::StopWatcher()
{
    std::lock_guard<std::mutex> lock(m_watcherMutex);
    StopWatcherLocked();
}

void DorunCommunication::StopWatcherLocked()
{
    if (!m_watcher)
        return;
    m_watcher->interrupt();
    m_watcher->join();
    delete m_watcher;
    m_watcher = nullptr;
}

void DorunCommunication::StartWatcher(bool editorReached)
{
    // A hand-off running beside this one may have started one meanwhile.
    std::lock_guard<std::mutex> lock(m_watcherMutex);
    StopWatcherLocked();
    m_watcher = new boost::thread([this, editorReached] { Watch(editorReached); });
}

bool DorunCommunication::IsDorunExist() const
{
    return !OtherEditors(m_editorPath).isEmpty();
}

void DorunCommunication::Watch(bool editorReached)
{
    try
    {
        // An editor that was reached may have quit again before the first
        // look: waiting for it to show up would never tell anyone.
        while (!editorReached && !IsDorunExist())
            InterruptibleSleep(m_timing.waitForEditorPoll);
        while (IsDorunExist())
            InterruptibleSleep(m_timing.editorRunningPoll);
        InterruptibleSleep(m_timing.notifyDelay);

        std::vector<IDorunCommunicationNotificationHandler*> handlers;
        {
            std::lock_guard<std::mutex> lock(m_handlersMutex);
            handlers = m_handlers;
        }
        for (IDorunCommunicationNotificationHandler* handler : handlers)
            handler->OnCloseAllDorunApp();
    }
    catch (const boost::thread_interrupted&)
    {
        LOG(INFO) << "Stop watcher Dorun processes";
    }
}

} // namespace App
} // namespace Zolvex

#include "App/Oromel/Linux/DorunCommunication.h"

#include "App/EditorProcesses.h"
#include "App/HandoffIdentity.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStringList>

#include <boost/thread/thread.hpp>
#include <glog/logging.h>

#include <algorithm>
#include <thread>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace Zolvex {
namespace App {

namespace {

typedef std::chrono::steady_clock Clock;

bool AnyProcessRuns(const QByteArray& executable)
{
    const QList<pid_t> running = Handoff::ProcessesRunning(executable);
    const pid_t self = ::getpid();
    for (pid_t pid : running)
        if (pid != self)
            return true;
    return false;
}

template <class Duration>
void InterruptibleSleep(Duration d)
{
    boost::this_thread::sleep_for(boost::chrono::milliseconds(
        std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
}

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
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
    StopWatcher();
    m_timing = timing;
}

bool DorunCommunication::AddFile(const std::string& file, std::string* error)
{
    // The caller shows why a hand-off failed; the text is the log line's.
    const auto failed = [error](const char* text) {
        if (error)
            *error = text;
        return false;
    };
    StopWatcher();

    const QString path = QString::fromUtf8(file.c_str());
    bool launched = false;
    if (!IsDorunExist())
    {
        // An argument list, never a command line: the path is passed as is,
        // whatever characters it holds.
        const QStringList arguments{QString::fromLatin1(Handoff::InputFileOption), path};
        if (!QProcess::startDetached(m_editorPath, arguments))
        {
            LOG(ERROR) << "Cannot start dorun";
            return failed("Cannot start dorun");
        }
        launched = true;
    }

    m_watcher = new boost::thread([this] { Watch(); });

    if (launched || !IsDorunExist())
        return true;
    const char* problem = SendToRunningEditor(path);
    return problem ? failed(problem) : true;
}

const char* DorunCommunication::SendToRunningEditor(const QString& file)
{
    static const char* const kCannotConnect = "Cannot connect to dorun";
    static const char* const kCannotSend = "Cannot send file to dorun";
    if (m_serverName.isEmpty())
    {
        LOG(WARNING) << kCannotConnect;
        return kCannotConnect;
    }

    // One connection per hand-off: the editor reads one string from each.
    QLocalSocket socket;
    const Clock::time_point deadline = Clock::now() + m_timing.connectBudget;
    for (;;)
    {
        socket.connectToServer(m_serverName, QIODevice::WriteOnly);
        if (socket.waitForConnected(std::min(RemainingMs(deadline), 1000)))
            break;
        socket.abort();
        if (Clock::now() + m_timing.connectRetry >= deadline)
        {
            LOG(WARNING) << kCannotConnect;
            return kCannotConnect;
        }
        std::this_thread::sleep_for(m_timing.connectRetry);
    }

    QByteArray message;
    {
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream.setVersion(Handoff::StreamVersion);
        stream << file;
    }
    bool sent = socket.write(message) == message.size();
    while (sent && socket.bytesToWrite() > 0)
        sent = socket.waitForBytesWritten(std::max(RemainingMs(deadline), 1000));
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
    StopWatcher();
    if (std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end())
        m_handlers.push_back(handler);
}

void DorunCommunication::StopWatcher()
{
    if (!m_watcher)
        return;
    m_watcher->interrupt();
    m_watcher->join();
    delete m_watcher;
    m_watcher = nullptr;
}

bool DorunCommunication::IsDorunExist() const
{
    return AnyProcessRuns(Handoff::ResolvedExecutable(m_editorPath));
}

void DorunCommunication::Watch()
{
    try
    {
        while (!IsDorunExist())
            InterruptibleSleep(m_timing.waitForEditorPoll);
        while (IsDorunExist())
            InterruptibleSleep(m_timing.editorRunningPoll);
        InterruptibleSleep(m_timing.notifyDelay);

        const std::vector<IDorunCommunicationNotificationHandler*> handlers = m_handlers;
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

// Hands files from the recorder to the movie editor: sends the path to the
// socket of the editor of this user and runtime folder, or starts the editor
// with the file, and tells the registered handlers when every such editor
// process has ended. Its calls may come from several threads: a hand-off that
// waits for a starting editor runs off the GUI thread.
#pragma once

#include "App/Oromel/IDorunCommunicationNotificationHandler.h"
#include "App/Oromel/OromelExport.h"

#include <QString>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

class QLocalSocket;

namespace boost {
class thread;
}

namespace Zolvex {
namespace App {

class OROMEL_EXPORT DorunCommunication
{
public:
    // How long after its start an editor may take to open its socket (AddFile
    // waits no longer, and not at all for an older editor), how often the
    // watcher looks at the process list, and how long the sender waits for
    // the editor's receipt before it tells its user the file was not taken
    // (an editor that is closing, or refuses the path, never writes one).
    struct Timing
    {
        std::chrono::milliseconds connectBudget{5000};
        std::chrono::milliseconds connectRetry{50};
        std::chrono::milliseconds waitForEditorPoll{100};
        std::chrono::milliseconds editorRunningPoll{250};
        std::chrono::milliseconds notifyDelay{100};
        std::chrono::milliseconds receiptWait{60000};
    };

    // `path`: the editor executable, UTF-8.
    explicit DorunCommunication(const std::string& path);
    ~DorunCommunication();

    DorunCommunication(const DorunCommunication&) = delete;
    DorunCommunication& operator=(const DorunCommunication&) = delete;

    // Hands the UTF-8 path `file` to the editor. False when the editor could
    // not be started or the running editor could not be reached (it has quit,
    // or does not answer); `error` (when not null) then gets the reason.
    bool AddFile(const std::string& file, std::string* error);

    // Adds a handler (once); stops the watcher until the next AddFile.
    void RegisterSubscribers(IDorunCommunicationNotificationHandler* handler);
    // Removes a handler that is about to go; stops the watcher until the next AddFile.
    void UnregisterSubscribers(IDorunCommunicationNotificationHandler* handler);

    void StopWatcher();

    // Whether another process of this user and runtime folder runs the
    // editor executable.
    bool IsDorunExist() const;

    void SetTiming(const Timing& timing);
    Timing GetTiming() const;

private:
    // Whether the editor's socket takes a connection now.
    bool Connect(QLocalSocket& socket) const;
    // Null once connected to a starting editor, else the reason.
    const char* WaitForEditorSocket(QLocalSocket& socket) const;
    // Null when sent, else the reason.
    const char* Send(QLocalSocket& socket, const QString& file) const;
    // `editorReached`: the hand-off started an editor or sent it the file,
    // so the watch need not wait for one to appear.
    void StartWatcher(bool editorReached);
    void StopWatcherLocked();
    void Watch(bool editorReached);

    const QString m_editorPath;
    const QString m_serverName;
    // Guards the watcher; held while one is stopped or started.
    std::mutex m_watcherMutex;
    boost::thread* m_watcher;
    // Guards the handlers, which the watcher reads.
    std::mutex m_handlersMutex;
    std::vector<IDorunCommunicationNotificationHandler*> m_handlers;
    Timing m_timing;
};

} // namespace App
} // namespace Zolvex

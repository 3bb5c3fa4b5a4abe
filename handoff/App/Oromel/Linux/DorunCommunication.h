// Hands files from the recorder to the movie editor: starts the editor with
// the file, or sends the path to the running editor's local socket, and tells
// the registered handlers when every editor process has ended.
#pragma once

#include "App/Oromel/IDorunCommunicationNotificationHandler.h"
#include "App/Oromel/OromelExport.h"

#include <QString>

#include <chrono>
#include <string>
#include <vector>

namespace boost {
class thread;
}

namespace Zolvex {
namespace App {

class OROMEL_EXPORT DorunCommunication
{
public:
    // How long AddFile may keep trying to reach a running editor, and how
    // often the watcher looks at the process list.
    struct Timing
    {
        std::chrono::milliseconds connectBudget{5000};
        std::chrono::milliseconds connectRetry{50};
        std::chrono::milliseconds waitForEditorPoll{100};
        std::chrono::milliseconds editorRunningPoll{250};
        std::chrono::milliseconds notifyDelay{100};
    };

    // `path`: the editor executable, UTF-8.
    explicit DorunCommunication(const std::string& path);
    ~DorunCommunication();

    DorunCommunication(const DorunCommunication&) = delete;
    DorunCommunication& operator=(const DorunCommunication&) = delete;

    // Hands the UTF-8 path `file` to the editor. False when the editor could
    // not be started or the running editor could not be reached; `error`
    // (when not null) then gets the reason.
    bool AddFile(const std::string& file, std::string* error);

    // Adds a handler (once); stops the watcher until the next AddFile.
    void RegisterSubscribers(IDorunCommunicationNotificationHandler* handler);

    void StopWatcher();

    // Whether a process of this user runs the editor executable.
    bool IsDorunExist() const;

    void SetTiming(const Timing& timing);

private:
    // Null when sent, else the reason.
    const char* SendToRunningEditor(const QString& file);
    void Watch();

    const QString m_editorPath;
    const QString m_serverName;
    boost::thread* m_watcher;
    std::vector<IDorunCommunicationNotificationHandler*> m_handlers;
    Timing m_timing;
};

} // namespace App
} // namespace Zolvex

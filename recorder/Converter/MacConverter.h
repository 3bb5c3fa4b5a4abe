// Runs one conversion in the converter process, a child of ours: starts it
// with pipes on its standard input and output, sends the request, relays
// its status and progress messages to the handler from a worker thread,
// and ends it. The child is always waited for.
#pragma once

#include "Converter/IFileConverter.h"

#include <Zolvex/Core/Interfaces/Property>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace Zolvex {
namespace Pindrel {

class MacConverter
{
public:
    // The converter program beside our own executable.
    static std::string DefaultProgramPath();

    explicit MacConverter(const std::string& programPath = DefaultProgramPath());
    // Stops the worker and waits for it and for the child.
    ~MacConverter();
    MacConverter(const MacConverter&) = delete;
    MacConverter& operator=(const MacConverter&) = delete;

    // Not owned; null stops the reports.
    void SetConvertationNotificationHandler(IConvertationNotificationHandler* handler);
    // arguments: "fileData" {"videoFileName", "audioFileName"} and
    // "convertationSettings". A worker still running is stopped first.
    void StartConvertation(const Zolvex::Core::Property& arguments);
    // Asks the worker to stop; it sees the request within about 500 ms.
    void StopConvertation();
    bool IsNeedToStop() const;
    // Waits for the worker (and so for the child) to end.
    void Join();
    // The converter process's id as it reported it; 0 before.
    int GetPid() const { return m_pid; }

    // Why the last conversion failed (status 4): the converter's own words,
    // or what became of its process; empty when it did not say.
    std::string GetErrorText() const;

    // Handles one message; true when it ends the exchange (status 3 or 4).
    bool ProcessData(const Zolvex::Core::Property& message);

private:
    // How long a starting converter may take to say its process id.
    static constexpr int kStartBoundSeconds = 60;

    void ConvertThread(Zolvex::Core::Property arguments);
    bool Status(const Zolvex::Core::Property& message);
    bool Progress(const Zolvex::Core::Property& message);
    // Reports status 4 for a converter that could not run or went away.
    void Fail(const std::string& reason);

    std::string m_programPath;
    mutable std::mutex m_handlerMutex;
    IConvertationNotificationHandler* m_handler = nullptr;
    std::atomic<int> m_pid{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    mutable std::mutex m_errorMutex;
    std::string m_errorText;
    std::mutex m_threadMutex;
    std::thread m_workerThread;
};

} // namespace Pindrel
} // namespace Zolvex

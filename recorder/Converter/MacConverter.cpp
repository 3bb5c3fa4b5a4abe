/*
 * Runs the converter as a child process, one conversion at a time, from a worker thread.
 * ConvertThread launches the child with pipes on its standard streams and reads the process id the
 * child prints first. It then sends the request and passes each message through ProcessData to the
 * handler. This goes on until status 3 or 4, a stop request or a broken pipe, after which Finish
 * reaps the child. The worker shares m_stop, m_running and m_pid with callers as atomics, the
 * handler under m_handlerMutex and the error text under m_errorMutex.
 */
#include "Converter/MacConverter.h"

#include "Converter/DataTransferUtils.h"

#include <glog/logging.h>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Zolvex {
namespace Pindrel {

using Core::Property;

namespace {

const char* const kProgramName = "PindrelConverter";

struct Child
{
    pid_t pid = -1;
    int in = -1;  // its standard input, our end
    int out = -1; // its standard output, our end
};

void Close(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Both pipes are close-on-exec, so the child keeps only the two ends that the spawn actions
// duplicate onto its standard input and output. Our copies of the child's ends are closed after
// the spawn in every case, so the child's exit gives us end of data.
bool Launch(const std::string& program, Child& child, std::string& error)
{
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        error = std::string("Can't talk to the converter: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        error = std::string("Can't talk to the converter: ") + std::strerror(errno);
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int rc = ::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (rc != 0) {
        error = "Can't start the converter '" + program + "': " + std::strerror(rc);
        LOG(ERROR) << error;
        ::close(toChild[1]);
        ::close(fromChild[0]);
        child.pid = -1;
        return false;
    }
    // A child gone early must not kill us with SIGPIPE on a write.
    ::signal(SIGPIPE, SIG_IGN);
    child.in = toChild[1];
    child.out = fromChild[0];
    return true;
}

// Closes our ends and reaps the child: it has a while to complete or give
// up its file after "shutdown", then it is terminated. Returns its wait
// status, -1 when there was none to wait for.
int Finish(Child& child)
{
    // Our ends are closed before waiting, so the child sees end of input while it is waited for.
    Close(child.in);
    Close(child.out);
    if (child.pid <= 0)
        return -1;
    // Three rounds: a plain wait checked every 10 ms for up to 20 seconds, then SIGTERM with about
    // 2 seconds (200 checks), then SIGKILL and a blocking wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    int waited = 0;
    for (int signal : {0, SIGTERM, SIGKILL}) {
        if (signal)
            ::kill(child.pid, signal);
        for (;;) {
            const pid_t r = ::waitpid(child.pid, &status, WNOHANG);
            // A failure other than an interruption, such as a child already reaped, ends with -1.
            if (r == child.pid || (r < 0 && errno != EINTR)) {
                child.pid = -1;
                return r < 0 ? -1 : status;
            }
            if (signal == SIGKILL) {
                ::waitpid(child.pid, &status, 0);
                child.pid = -1;
                return status;
            }
            if (signal == 0 ? std::chrono::steady_clock::now() >= deadline : ++waited > 200)
                break;
            ::usleep(10000);
        }
    }
    return -1;
}

// What the user is told of a converter that went away without a word.
std::string DescribeEnd(int status)
{
    if (status >= 0 && WIFSIGNALED(status))
        return "The converter process ended unexpectedly (signal " + std::to_string(WTERMSIG(status)) + ": " +
               strsignal(WTERMSIG(status)) + ")";
    if (status >= 0 && WIFEXITED(status))
        return "The converter process ended unexpectedly (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
    return "The converter process stopped answering";
}

int IntChild(const Property& message, const char* name, int def)
{
    const Property::const_iterator it = message.FindChild(name);
    if (it == message.end() || !it->HasValue())
        return def;
    try {
        return static_cast<int>(it->GetInt64());
    } catch (const std::exception&) {
        return def;
    }
}

} // namespace

// The error code is ignored: if the link can't be read, the result is the bare program name, a
// relative path.
std::string MacConverter::DefaultProgramPath()
{
    boost::system::error_code ec;
    const boost::filesystem::path self = boost::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / kProgramName).string();
}

MacConverter::MacConverter(const std::string& programPath) : m_programPath(programPath) {}

MacConverter::~MacConverter()
{
    // The handler is cleared first so that no report reaches it while the worker stops.
    SetConvertationNotificationHandler(nullptr);
    StopConvertation();
    Join();
}

void MacConverter::SetConvertationNotificationHandler(IConvertationNotificationHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    m_handler = handler;
}

void MacConverter::StartConvertation(const Property& arguments)
{
    // The earlier worker is joined before m_threadMutex is taken, since Join takes that mutex
    // itself. m_pid returns to 0 until the new child reports its id. The arguments are captured by
    // copy, so the caller's tree need not outlive the call.
    StopConvertation();
    Join();
    std::lock_guard<std::mutex> lock(m_threadMutex);
    m_stop = false;
    m_running = true;
    m_pid = 0;
    {
        std::lock_guard<std::mutex> errorLock(m_errorMutex);
        m_errorText.clear();
    }
    m_workerThread = std::thread([this, arguments] { ConvertThread(arguments); });
}

void MacConverter::StopConvertation()
{
    m_stop = true;
}

bool MacConverter::IsNeedToStop() const
{
    return m_stop || !m_running;
}

void MacConverter::Join()
{
    std::lock_guard<std::mutex> lock(m_threadMutex);
    // A join from the worker itself is skipped, since a thread can't join itself.
    if (m_workerThread.joinable() && m_workerThread.get_id() != std::this_thread::get_id())
        m_workerThread.join();
}

void MacConverter::ConvertThread(Property arguments)
{
    Child child;
    std::string error;
    if (!Launch(m_programPath, child, error)) {
        Fail(error);
        m_running = false;
        return;
    }
    // The child's first words are its process id. On a loaded machine its
    // start takes a while; the exchange must not begin before them, or they
    // are read as its first message.
    char text[32] = {0};
    const auto started = std::chrono::steady_clock::now();
    int status = DataTransferUtils::StatusTimeout;
    while (status == DataTransferUtils::StatusTimeout && !IsNeedToStop() &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(kStartBoundSeconds))
        status = DataTransferUtils::CheckStatusForDescriptor(child.out, 0, 500);
    // At most 31 bytes are read, so the text stays terminated. atoi stops at the first non-digit,
    // and if no input came the text stays empty and gives 0.
    if (status == DataTransferUtils::StatusReadable) {
        const ssize_t n = ::read(child.out, text, sizeof text - 1);
        if (n > 0)
            text[n] = 0;
    }
    m_pid = std::atoi(text);
    if (m_pid <= 0) {
        // A child silent past the bound is described as not answering, whatever its exit;
        // otherwise its exit code or signal is reported. Nothing is reported after a stop request.
        const bool silent = status == DataTransferUtils::StatusTimeout;
        const int ended = Finish(child);
        if (!m_stop)
            Fail(silent ? DescribeEnd(-1) : DescribeEnd(ended));
        m_running = false;
        return;
    }

    Property request("request");
    Property files("files");
    files.SetArrayType();
    Property file("");
    const Property& data = arguments["fileData"];
    const std::string video = data.HasChild("videoFileName") ? data["videoFileName"].GetString() : std::string();
    const std::string audio = data.HasChild("audioFileName") ? data["audioFileName"].GetString() : std::string();
    if (!video.empty())
        file.SetChildT<std::string>("name", video);
    if (!audio.empty())
        file.SetChildT<std::string>("audioFileName", audio);
    file.SetChildT<bool>("isAudioVideoSeparated", true);
    file.SetChildT<long long>("audiostream", 0);
    files.Add(file);
    request.Add(files);
    Property settings = arguments["convertationSettings"];
    settings.SetName("settings");
    request.Add(settings);
    request.SetChildT<long long>("pid", m_pid);

    bool sendShutdown = false;
    bool ended = false;
    if (DataTransferUtils::SendTo(child.in, request)) {
        while (!IsNeedToStop() && !ended) {
            // Polling in 500 ms slices lets a stop request be seen between them. A failed or
            // closed pipe, or a message that can't be read whole, ends the exchange with ended
            // still false.
            const int status = DataTransferUtils::CheckStatusForDescriptor(child.out, 0, 500);
            if (status == DataTransferUtils::StatusFailed || status == DataTransferUtils::StatusHangUp)
                break;
            if (status != DataTransferUtils::StatusReadable)
                continue;
            const boost::optional<Property> message = DataTransferUtils::ReceiveData(child.out);
            if (!message)
                break;
            ended = ProcessData(*message);
        }
        // Shutdown is sent only after a stop or a status 3 or 4. After a broken exchange or an
        // unsent request, the child only sees Finish close the pipes.
        if (!ended && m_stop) {
            Property stop("stop");
            stop.SetChildT<long long>("pid", m_pid);
            stop.SetChildT<bool>("stopConvert", true);
            DataTransferUtils::SendTo(child.in, stop);
            sendShutdown = true;
        }
        sendShutdown = sendShutdown || ended;
    }
    if (sendShutdown) {
        Property shutdown("shutdown");
        shutdown.SetChildT<bool>("shutdown", true);
        DataTransferUtils::SendTo(child.in, shutdown);
    }
    status = Finish(child);
    // A converter that died or broke the exchange has failed, unless we
    // asked it to stop.
    if (!ended && !m_stop)
        Fail(DescribeEnd(status));
    m_running = false;
}

void MacConverter::Fail(const std::string& reason)
{
    LOG(ERROR) << "Conversion failed: " << reason;
    {
        // The reason is stored before the handler is told, so a callback calling GetErrorText sees
        // it.
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_errorText = reason;
    }
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    if (m_handler)
        m_handler->HandleStatusNotification(4);
}

std::string MacConverter::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    return m_errorText;
}

bool MacConverter::ProcessData(const Property& message)
{
    if (message.HasChild("status"))
        return Status(message);
    if (message.HasChild("progress"))
        Progress(message);
    return false;
}

bool MacConverter::Status(const Property& message)
{
    // Messages with another process id, or none (read as -1), are ignored.
    if (IntChild(message, "pid", -1) != m_pid)
        return false;
    const int status = IntChild(message, "status", 0);
    // Replaces any earlier text with the converter's "error" value, or with empty text when it
    // gave none.
    if (status == 4) {
        const Property::const_iterator reason = message.FindChild("error");
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_errorText = reason != message.end() && reason->HasValue() ? reason->GetString() : std::string();
    }
    {
        // The callback runs with m_handlerMutex held. Clearing the handler waits for a running
        // callback, and a callback that sets the handler would lock the mutex twice.
        std::lock_guard<std::mutex> lock(m_handlerMutex);
        if (m_handler)
            m_handler->HandleStatusNotification(status);
    }
    return status == 3 || status == 4;
}

bool MacConverter::Progress(const Property& message)
{
    if (IntChild(message, "pid", -1) != m_pid)
        return false;
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    if (m_handler)
        m_handler->HandleProgressNotification(IntChild(message, "progress", 0));
    return false;
}

} // namespace Pindrel
} // namespace Zolvex

/*
 * Turns SIGINT, SIGTERM and SIGHUP into a quit without asking, run on the Qt event loop. The
 * handler writes the signal number into a pipe, and a QSocketNotifier on the read end calls
 * OnSignal. OnSignal drains the pipe and asks the controller to quit. The pipe and the previous
 * handlers are globals, so a second instance would overwrite them.
 */
#include "Application/QuitOnSignal.h"

#include "ApplicationController/IMainController.h"
#include "Utils/GuardedCall.h"

#include <QSocketNotifier>
#include <glog/logging.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Zolvex {
namespace Pindrel {

namespace {

int g_pipe[2] = {-1, -1};
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Indexed like kSignals, so the destructor can restore each previous action.
struct sigaction g_previous[3];

// Only async-signal-safe work here: one byte into the pipe.
void Handler(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    // errno is saved because write may change it under the interrupted code.
    const int saved = errno;
    if (g_pipe[1] >= 0)
        (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitOnSignal::QuitOnSignal(boost::shared_ptr<IMainController> controller)
    : m_controller(controller), m_notifier(nullptr)
{
    // Non-blocking, so the handler's write never waits on a full pipe and the drain loop stops
    // once the pipe is empty. O_CLOEXEC keeps both ends out of child processes.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        PLOG(ERROR) << "No signal pipe; signals end the recorder without quitting";
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignal::OnSignal);
    for (size_t i = 0; i < 3; ++i) {
        struct sigaction action = {};
        action.sa_handler = &Handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

QuitOnSignal::~QuitOnSignal()
{
    // If pipe2 failed, no handlers were installed and there is nothing to undo.
    if (g_pipe[0] < 0)
        return;
    for (size_t i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitOnSignal::OnSignal()
{
    unsigned char byte = 0;
    // Several signals can arrive before the notifier fires; each byte is logged until read finds
    // the pipe empty.
    while (::read(g_pipe[0], &byte, 1) == 1)
        LOG(INFO) << "Signal " << int(byte) << ": quitting";
    GuardedCall("QuitOnSignal::OnSignal", [this]() { m_controller->QuitWithoutAsking(); }, false);
}

} // namespace Pindrel
} // namespace Zolvex

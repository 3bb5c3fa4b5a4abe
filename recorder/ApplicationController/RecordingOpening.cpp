#include "ApplicationController/RecordingOpening.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMetaObject>
#include <QProgressDialog>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <boost/current_function.hpp>
#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Zolvex {
namespace Pindrel {

namespace {

// How long the bare wait cursor is all the user sees.
const int kOpeningMoment = 500;

// Readings aside that have not returned yet, the program's whole.
std::mutex g_asideMutex;
std::condition_variable g_asideEnded;
int g_asideRunning = 0;

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

// What the reading's thread and the opening share; the thread may outlive
// the opening (it ends soon once canceled).
struct RecordingOpening::Aside
{
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    bool done = false;
    bool answer = false;
    QEventLoop* loop = nullptr; // the opening's, while it waits
};

RecordingOpening::RecordingOpening(const QString& folder) : m_folder(folder)
{
    qApp->installEventFilter(this);
}

RecordingOpening::~RecordingOpening()
{
    Finish();
    if (m_aside)
        m_aside->cancel = true;
}

bool RecordingOpening::ReadAside(std::function<bool(const std::atomic<bool>&)> work)
{
    std::shared_ptr<Aside> aside = std::make_shared<Aside>();
    m_aside = aside;
    QEventLoop loop;
    aside->loop = &loop;
    {
        std::lock_guard<std::mutex> lock(g_asideMutex);
        ++g_asideRunning;
    }
    std::thread([aside, work]() {
        bool answer = false;
        try {
            answer = work(aside->cancel);
        } catch (...) {
            LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": " << boost::current_exception_diagnostic_information();
        }
        {
            std::lock_guard<std::mutex> lock(aside->mutex);
            aside->answer = answer;
            aside->done = true;
            if (aside->loop)
                QMetaObject::invokeMethod(aside->loop, "quit", Qt::QueuedConnection);
        }
        std::lock_guard<std::mutex> lock(g_asideMutex);
        --g_asideRunning;
        g_asideEnded.notify_all();
    }).detach();

    m_moment = new QTimer(this);
    m_moment->setSingleShot(true);
    connect(m_moment, &QTimer::timeout, this, &RecordingOpening::ShowProgress);
    m_moment->start(kOpeningMoment);
    m_loop = &loop;
    // Every event goes on meanwhile; the user's input only to the progress
    // window (see eventFilter). A quit of the program ends the loop too.
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(aside->mutex);
        done = aside->done;
    }
    if (!done && m_outcome == Going)
        loop.exec();
    m_loop = nullptr;
    delete m_moment;
    m_moment = nullptr;
    HideProgress();
    bool answer = false;
    {
        std::lock_guard<std::mutex> lock(aside->mutex);
        aside->loop = nullptr;
        done = aside->done;
        answer = aside->answer;
    }
    if (m_outcome == Going)
        m_outcome = done ? Read : Quit;
    if (m_outcome != Read) {
        // Not waited for: it stops soon, and a reading stuck in the system
        // must not hold the user or the program's end.
        aside->cancel = true;
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": the opening of '" << m_folder.toStdString() << "' ended ("
                  << (m_outcome == Canceled ? "canceled" : m_outcome == StartCame ? "a recording starts" : "quit")
                  << ") before the recording was read";
        return false;
    }
    return answer;
}

void RecordingOpening::TakeStart(IMainController::ActionSender sender)
{
    if (m_finished || m_hasStart)
        return;
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": a recording starts while '" << m_folder.toStdString()
              << "' is being opened: it is not shown";
    m_hasStart = true;
    m_start = sender;
    End(StartCame);
}

void RecordingOpening::End(Outcome why)
{
    if (m_outcome != Going)
        return;
    m_outcome = why;
    if (m_aside)
        m_aside->cancel = true;
    if (m_loop)
        m_loop->quit();
}

void RecordingOpening::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    HideProgress();
    qApp->removeEventFilter(this);
}

void RecordingOpening::ShowProgress()
{
    if (m_progress || m_outcome != Going)
        return;
    // The folder's own name: its whole path would stretch the window.
    m_progress = new QProgressDialog(tr("Reading the recording \"%1\"…").arg(QDir(m_folder).dirName()),
                                     tr("Cancel"), 0, 0);
    m_progress->setObjectName(QStringLiteral("openingProgress"));
    m_progress->setWindowTitle(tr("Open Captured File"));
    m_progress->setWindowModality(Qt::ApplicationModal);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    // Cancel, and Escape (the dialog's own shortcut, or its rejection).
    const auto canceled = [this]() {
        LOG(INFO) << "RecordingOpening: canceled by the user";
        End(Canceled);
    };
    connect(m_progress, &QProgressDialog::canceled, this, canceled);
    connect(m_progress, &QDialog::rejected, this, canceled);
    // The window can be used: a pointer that says busy, not the bare wait.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_cursorPushed = true;
    m_progress->show();
    m_progress->raise();
    m_progress->activateWindow();
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": '" << m_folder.toStdString() << "'";
}

void RecordingOpening::HideProgress()
{
    if (m_cursorPushed) {
        QApplication::restoreOverrideCursor();
        m_cursorPushed = false;
    }
    if (!m_progress)
        return;
    m_progress->disconnect(this);
    m_progress->hide();
    m_progress->deleteLater();
    m_progress = nullptr;
}

bool RecordingOpening::eventFilter(QObject* watched, QEvent* event)
{
    if (m_finished || !IsUserInput(event->type()))
        return false;
    // What reaches windows reaches their widgets next, and is judged there.
    if (watched->isWindowType())
        return false;
    const QWidget* widget = qobject_cast<QWidget*>(watched);
    if (!widget) {
        if (const QShortcut* shortcut = qobject_cast<QShortcut*>(watched))
            widget = shortcut->parentWidget();
    }
    if (m_progress && widget && widget->window() == m_progress)
        return false;
    // Taken as the widget's own: no shortcut of the recorder fires.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    return true;
}

void RecordingOpening::WaitForReadingsAside(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(g_asideMutex);
    if (!g_asideEnded.wait_for(lock, limit, []() { return g_asideRunning == 0; }))
        LOG(WARNING) << BOOST_CURRENT_FUNCTION << ": " << g_asideRunning << " reading(s) left behind";
}

} // namespace Pindrel
} // namespace Zolvex

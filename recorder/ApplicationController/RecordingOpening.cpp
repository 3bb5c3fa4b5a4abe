#include "ApplicationController/RecordingOpening.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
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

// A box or dialog, or a pop-up of one (a list, a menu).
bool IsDialog(const QWidget* window)
{
    while (window && window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    return qobject_cast<const QDialog*>(window);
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
    RecordingOpening* opening = nullptr; // while it waits for the answer
};

RecordingOpening::RecordingOpening(const QString& folder) : m_folder(folder)
{
    qApp->installEventFilter(this);
}

RecordingOpening::~RecordingOpening()
{
    Finish();
    if (m_aside) {
        std::lock_guard<std::mutex> lock(m_aside->mutex);
        m_aside->opening = nullptr;
        m_aside->cancel = true;
    }
}

void RecordingOpening::ReadAside(std::function<bool(const std::atomic<bool>&)> work, std::function<void(bool)> then)
{
    std::shared_ptr<Aside> aside = std::make_shared<Aside>();
    m_aside = aside;
    m_then = std::move(then);
    aside->opening = this;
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
            // Posted while the opening is there; dropped if it goes first.
            std::lock_guard<std::mutex> lock(aside->mutex);
            aside->answer = answer;
            aside->done = true;
            if (RecordingOpening* opening = aside->opening)
                QMetaObject::invokeMethod(opening, [opening]() {
                    if (opening->m_outcome == Going)
                        opening->m_outcome = Read;
                    opening->Conclude();
                }, Qt::QueuedConnection);
        }
        std::lock_guard<std::mutex> lock(g_asideMutex);
        --g_asideRunning;
        g_asideEnded.notify_all();
    }).detach();

    m_moment = new QTimer(this);
    m_moment->setSingleShot(true);
    connect(m_moment, &QTimer::timeout, this, &RecordingOpening::ShowProgress);
    m_moment->start(kOpeningMoment);
    // Every event goes on meanwhile; the user's input only to the progress
    // window and boxes (see eventFilter). A quit of the program ends the
    // loop too. The opening ends from whichever loop runs then: a box's
    // loop keeps this one from returning, never the opening from ending.
    QEventLoop loop;
    m_loop = &loop;
    if (!m_concluded)
        loop.exec();
    m_loop = nullptr;
    if (m_outcome == Going)
        m_outcome = Quit;
    Conclude();
}

void RecordingOpening::Conclude()
{
    if (m_concluded || !m_aside)
        return;
    m_concluded = true;
    delete m_moment;
    m_moment = nullptr;
    HideProgress();
    bool answer = false;
    {
        std::lock_guard<std::mutex> lock(m_aside->mutex);
        m_aside->opening = nullptr;
        answer = m_aside->done && m_aside->answer;
    }
    if (m_loop)
        m_loop->quit();
    if (m_outcome != Read) {
        // Not waited for: it stops soon, and a reading stuck in the system
        // must not hold the user or the program's end.
        m_aside->cancel = true;
        answer = false;
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": the opening of '" << m_folder.toStdString() << "' ended ("
                  << (m_outcome == Canceled ? "canceled" : m_outcome == StartCame ? "a recording starts" : "quit")
                  << ") before the recording was read";
    }
    const std::function<void(bool)> then = std::move(m_then);
    m_then = nullptr;
    if (then)
        then(answer);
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
    // After what asked for it, as the reading's end comes.
    QMetaObject::invokeMethod(this, [this]() { Conclude(); }, Qt::QueuedConnection);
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
    // Not modal: a box that comes meanwhile, before it or after, must stay
    // within reach; the recorder's own windows are held by eventFilter.
    m_progress->setWindowModality(Qt::NonModal);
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
    // The progress window and any box or dialog (with its pop-ups) take
    // input as ever: only the recorder's own windows are held.
    if (widget && IsDialog(widget->window()))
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

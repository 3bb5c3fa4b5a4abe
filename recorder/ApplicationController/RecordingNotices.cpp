/*
 * Shows non-modal warnings during a recording, placed where the recording will not film them,
 * using a lookup that reports the recorded rectangle and the capture panel. Show skips a text that
 * is already on screen or already waiting. It measures each new box off screen and asks Place for
 * a spot beside the panel, the recorded area or earlier notices, or else in a screen corner. When
 * no spot fits, the text waits. RecordingEnded closes the current notices, rejects the questions
 * registered through CloseWhenRecordingEnds, and then shows the waiting texts. QPointer lists let
 * boxes that delete themselves on close simply drop out.
 */
#include "ApplicationController/RecordingNotices.h"

#include <Zolvex/App/AlertBox.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

namespace {

// Room left between a notice and what it keeps clear of, and for a window
// manager's frame around it.
const int kGap = 8;
// Added to the measured width and height as a whole: a 300x120 box is placed as 332x152.
const int kFrame = 32;

} // namespace

RecordingNotices::RecordingNotices(RecordingLookup recording) : m_recording(std::move(recording)) {}

RecordingNotices::~RecordingNotices()
{
    // A QPointer is null once its box has closed and deleted itself, and deleting null is
    // harmless, so only boxes still alive are freed.
    for (const QPointer<QMessageBox>& box : m_shown)
        delete box.data();
}

QList<QMessageBox*> RecordingNotices::Shown() const
{
    QList<QMessageBox*> shown;
    for (const QPointer<QMessageBox>& box : m_shown)
        if (box && box->isVisible())
            shown.append(box.data());
    return shown;
}

bool RecordingNotices::IsShown(const QString& text) const
{
    for (QMessageBox* box : Shown())
        if (box->text() == text)
            return true;
    // Waiting texts count as shown, so a text that is already deferred is not queued a second
    // time.
    return m_waiting.contains(text);
}

bool RecordingNotices::Surroundings(QRect* screen, QVector<QRect>* avoid) const
{
    QRect recorded, panel;
    // No lookup, or a lookup reporting no recording, means there is nothing to keep clear of.
    if (!m_recording || !m_recording(&recorded, &panel))
        return false;
    const QScreen* on = QGuiApplication::screenAt(recorded.center());
    if (!on)
        on = QGuiApplication::primaryScreen();
    *screen = on ? on->geometry() : QRect();
    // Beside the panel first, where the user looks while recording.
    avoid->clear();
    if (!panel.isEmpty())
        avoid->append(panel);
    // An empty recorded rectangle counts as the whole screen; every placement then overlaps it,
    // Place fails, and the notice waits.
    avoid->append(recorded.isEmpty() ? *screen : recorded);
    for (QMessageBox* box : Shown())
        avoid->append(box->frameGeometry());
    return true;
}

bool RecordingNotices::MoveClear(QWidget* box, const QRect& screen, const QVector<QRect>& avoid)
{
    // The box takes its size when it is shown: measured off the screen
    // first, so that it never appears where it would be filmed.
    const QPoint was = box->pos();
    const bool moved = box->testAttribute(Qt::WA_Moved);
    box->setAttribute(Qt::WA_DontShowOnScreen, true);
    box->show();
    const QSize size = box->size() + QSize(kFrame, kFrame);
    box->hide();
    box->setAttribute(Qt::WA_DontShowOnScreen, false);
    QPoint at;
    if (!Place(screen, avoid, size, &at)) {
        // Where it would have gone: a dialog centres itself again.
        box->move(was);
        // move() sets WA_Moved; putting back the earlier flag keeps a box that was never moved
        // centring itself.
        box->setAttribute(Qt::WA_Moved, moved);
        return false;
    }
    box->move(at);
    return true;
}

void RecordingNotices::Show(const QString& text)
{
    // Drops pointers to boxes that have closed and deleted themselves before checking for
    // duplicates.
    m_shown.removeAll(QPointer<QMessageBox>());
    if (IsShown(text))
        return;
    QPointer<QMessageBox> box(new Zolvex::App::AlertBox(Zolvex::App::AlertBox::Warning, QObject::tr("Recording"), text));
    box->setObjectName("recordingNotice");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    QRect screen;
    QVector<QRect> avoid;
    // With no recording running, the box is shown where it would normally appear. Only a failed
    // placement during a recording defers it.
    if (Surroundings(&screen, &avoid) && !MoveClear(box, screen, avoid)) {
        LOG(INFO) << "No room for a notice beside the recording; it waits for the end: " << text.toStdString();
        delete box.data();
        m_waiting.append(text);
        return;
    }
    LOG(INFO) << "Notice at " << box->x() << "," << box->y() << " " << box->width() << "x" << box->height() << ": "
              << text.toStdString();
    m_shown.append(box);
    box->show();
}

void RecordingNotices::RecordingEnded()
{
    // What they tell of holds no more once the recording is over.
    for (QMessageBox* box : Shown())
        box->close();
    m_shown.removeAll(QPointer<QMessageBox>());
    // Nor is there anything left to answer.
    const QList<QPointer<QDialog>> questions = m_questions;
    m_questions.clear();
    for (const QPointer<QDialog>& question : questions)
        if (question && question->isVisible()) {
            LOG(INFO) << "The recording has ended: '" << question->windowTitle().toStdString()
                      << "' closes unanswered";
            question->reject();
        }
    const QStringList waiting = m_waiting;
    // Must be cleared before Show, because IsShown counts waiting texts; otherwise every text
    // would look already shown and be skipped. If there is still no room, Show queues the text
    // again.
    m_waiting.clear();
    for (const QString& text : waiting)
        Show(text);
}

void RecordingNotices::CloseWhenRecordingEnds(QDialog* question)
{
    // Drops dialogs that have already been deleted, so the list does not grow with dead entries.
    m_questions.removeAll(QPointer<QDialog>());
    m_questions.append(question);
}

bool RecordingNotices::PlaceAside(QWidget* box) const
{
    QRect screen;
    QVector<QRect> avoid;
    // Without a recording any position is acceptable, so the box is left untouched and the call
    // reports success.
    if (!Surroundings(&screen, &avoid))
        return true;
    return MoveClear(box, screen, avoid);
}

bool RecordingNotices::Place(const QRect& screen, const QVector<QRect>& avoid, const QSize& size, QPoint* at)
{
    QVector<QPoint> candidates;
    for (const QRect& r : avoid) {
        const int x = r.center().x() - size.width() / 2;
        const int y = r.center().y() - size.height() / 2;
        // For each rectangle to avoid, the candidates are below it, above it, to its right and to
        // its left, each centred on the same axis and kGap away. Example: with r at 400,300 sized
        // 400x200 and a 200x100 size, the first candidate is 499,508.
        candidates << QPoint(x, r.bottom() + 1 + kGap) << QPoint(x, r.top() - kGap - size.height())
                   << QPoint(r.right() + 1 + kGap, y) << QPoint(r.left() - kGap - size.width(), y);
    }
    candidates << screen.topLeft() << QPoint(screen.right() + 1 - size.width(), screen.top())
               << QPoint(screen.left(), screen.bottom() + 1 - size.height())
               << QPoint(screen.right() + 1 - size.width(), screen.bottom() + 1 - size.height());
    for (QPoint candidate : candidates) {
        // Slid along its side onto the screen.
        candidate.setX(qBound(screen.left(), candidate.x(), screen.right() + 1 - size.width()));
        candidate.setY(qBound(screen.top(), candidate.y(), screen.bottom() + 1 - size.height()));
        const QRect placed(candidate, size);
        bool clear = screen.contains(placed);
        for (const QRect& r : avoid)
            clear = clear && !placed.intersects(r.adjusted(-kGap + 1, -kGap + 1, kGap - 1, kGap - 1));
        if (clear) {
            *at = candidate;
            return true;
        }
    }
    return false;
}

} // namespace Pindrel
} // namespace Zolvex

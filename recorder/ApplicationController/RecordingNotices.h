// Notices about a running recording: shown without waiting for an answer,
// beside what is recorded and never over it, so that they are not filmed;
// each text once while it is on the screen.
#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QDialog;
class QMessageBox;
class QWidget;

namespace Zolvex {
namespace Pindrel {

class RecordingNotices
{
public:
    // While a recording runs: true, with what is recorded and the capture
    // panel's frame (empty when the panel is not on the screen).
    typedef std::function<bool(QRect* recorded, QRect* panel)> RecordingLookup;

    explicit RecordingNotices(RecordingLookup recording);
    ~RecordingNotices();
    RecordingNotices(const RecordingNotices&) = delete;
    RecordingNotices& operator=(const RecordingNotices&) = delete;

    // GUI thread. Without room beside the recording (it takes the whole
    // screen) the notice waits for the recording's end.
    void Show(const QString& text);
    // The recording has ended: the notices about it close, and those that
    // waited for the end are shown.
    void RecordingEnded();
    // Moves a box that asks about the running recording where the notices
    // go, clear of what is recorded and of the panel, before it is shown.
    // False when there is no such room: there it would be filmed.
    bool PlaceAside(QWidget* box) const;
    // A question about the running recording, about to be asked: when the
    // recording ends first, it closes unanswered (its Exec gives no button).
    void CloseWhenRecordingEnds(QDialog* question);

    // Where a notice of `size` goes on `screen`, clear of every rectangle of
    // `avoid`: beside the first one it fits by, else in a corner; false
    // when there is no such place.
    static bool Place(const QRect& screen, const QVector<QRect>& avoid, const QSize& size, QPoint* at);

private:
    // The notices on the screen.
    QList<QMessageBox*> Shown() const;
    bool IsShown(const QString& text) const;
    // What a box about the running recording keeps clear of, on the screen
    // of the recording; false while none runs.
    bool Surroundings(QRect* screen, QVector<QRect>* avoid) const;
    // Moves the box, measured off the screen, clear of `avoid`; false
    // without room, the box left where it was.
    static bool MoveClear(QWidget* box, const QRect& screen, const QVector<QRect>& avoid);

    RecordingLookup m_recording;
    QList<QPointer<QMessageBox>> m_shown;
    QList<QPointer<QDialog>> m_questions;
    QStringList m_waiting;
};

} // namespace Pindrel
} // namespace Zolvex

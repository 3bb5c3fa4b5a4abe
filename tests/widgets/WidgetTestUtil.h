#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>
#include <QWidget>

namespace widgettest {

// QTest moves the real cursor for moves, which the offscreen platform does not
// turn into events; deliver moves the way the event loop would.
inline bool sendMouseMove(QWidget* widget, QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

inline bool sendWheel(QWidget* widget, int delta, QPoint pos = QPoint(5, 5))
{
    QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Only wheel events from the window system travel on to the parent.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
    return event.isAccepted();
}

// Collects qWarning() texts while alive.
class WarningCatcher
{
public:
    WarningCatcher()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&WarningCatcher::handler);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg)
            s_messages << message;
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

} // namespace widgettest

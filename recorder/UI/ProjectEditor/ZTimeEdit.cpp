/*
 * Extends the time edit so that a typed digit overwrites the digit under the cursor, and arrow
 * steps stop at midnight and at the limits. The display format is chosen from a list by how
 * exactly it shows a reference time. updateStyle runs after changes to the time, focus,
 * visibility, format list or style tag: it picks that format and, for the shrinkWidth tag, fits
 * the width to the text. The focus handlers switch the focus policy, and wheelEvent reads that
 * policy to decide whether the wheel changes the value.
 */
#include "UI/ProjectEditor/ZTimeEdit.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegExp>

#include <cstdlib>

ZTimeEdit::ZTimeEdit(QWidget* parent) : QTimeEdit(parent)
{
    connect(this, SIGNAL(dateTimeChanged(QDateTime)), this, SLOT(updateStyle()));
    setWrapping(true); // stepBy keeps the limits itself
    setFocusPolicy(Qt::StrongFocus);
}

void ZTimeEdit::setStyleTag(const QString& tag)
{
    m_styleTag = tag;
    updateStyle();
}

void ZTimeEdit::setDisplayFormatList(const QStringList& formats)
{
    m_displayFormatList = formats;
    updateStyle();
}

void ZTimeEdit::setTime(const QTime& time)
{
    QDateTimeEdit::setTime(time);
    updateStyle();
}

void ZTimeEdit::setMaximumTime(const QTime& time)
{
    QDateTimeEdit::setMaximumTime(time);
}

void ZTimeEdit::stepBy(int steps)
{
    int unit = 0;
    // The unit is the number of milliseconds in one step of the section under the cursor. Any
    // other section gives 0 and leaves the time unchanged.
    switch (currentSection()) {
    case QDateTimeEdit::MSecSection: unit = 1; break;
    case QDateTimeEdit::SecondSection: unit = 1000; break;
    case QDateTimeEdit::MinuteSection: unit = 60000; break;
    case QDateTimeEdit::HourSection: unit = 3600000; break;
    default: break;
    }
    const QTime current = time();
    QTime t = current.addMSecs(steps * unit);
    // Never wrap around midnight.
    if (steps < 0 && t > current)
        t = QTime(0, 0, 0, 0);
    else if (steps > 0 && t < current)
        t = QTime(23, 59, 59, 999);
    if (t > maximumTime())
        t = maximumTime();
    else if (t < minimumTime())
        t = minimumTime();
    QDateTimeEdit::setTime(t);
    updateStyle();
}

void ZTimeEdit::keyPressEvent(QKeyEvent* event)
{
    QLineEdit* edit = lineEdit();
    const int position = edit->cursorPosition();
    const QString before = edit->text();
    // The base handles the key first; a digit is written here only when the base left the text
    // unchanged.
    QDateTimeEdit::keyPressEvent(event);
    if (edit->text() != before)
        return;

    QString digit;
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        digit = QString::number(key - Qt::Key_0);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        edit->deselect();
        clearFocus();
        emit EnterPressed();
        return;
    } else {
        return;
    }

    if (position >= before.size())
        return;
    const QRegExp isDigit("\\d");
    // A digit under the cursor is replaced and the whole text is parsed again with the current
    // format: "00:01:23" with the cursor at 1 and key 5 becomes "05:01:23".
    if (isDigit.exactMatch(before.mid(position, 1))) {
        QString text = before;
        text.replace(position, 1, digit);
        QDateTimeEdit::setTime(QTime::fromString(text, displayFormat()));
        updateStyle();
    }
    // The cursor then moves past separators to the next digit, from 1 to 3 in that example.
    int next = position + 1;
    while (next < before.size() && !isDigit.exactMatch(before.mid(next, 1)))
        ++next;
    edit->setCursorPosition(std::min(next, edit->text().size()));
    edit->deselect();
}

void ZTimeEdit::updateStyle()
{
    if (!m_displayFormatList.isEmpty()) {
        const QTime reference =
            (hasFocus() || property("forceMaxtimeFormat").toBool()) ? maximumTime() : time();
        double best = 1e300;
        QString bestFormat;
        for (const QString& format : m_displayFormatList) {
            const QTime back = QTime::fromString(reference.toString(format), format);
            // The error is the milliseconds lost in a round trip through the format, and ties keep
            // the earlier format. For 01:02:03.500, "mm:ss" reads back as 00:02:03 and loses
            // 3600500 ms, while "hh:mm:ss.zzz" loses none and wins. A format that does not parse
            // back scores 1e299, still below the start value, so the first such format is taken
            // when none parses.
            const double error = back.isValid() ? std::abs(reference.msecsTo(back)) : 1e299;
            if (error < best) {
                best = error;
                bestFormat = format;
            }
        }
        if (!bestFormat.isEmpty() && bestFormat != displayFormat()) {
            QLineEdit* edit = lineEdit();
            const int length = edit->text().size();
            const int cursor = edit->cursorPosition();
            setDisplayFormat(bestFormat);
            // The cursor keeps its distance from the end of the text across the format change.
            edit->setCursorPosition(cursor + edit->text().size() - length);
        }
    }
    if (m_styleTag == "shrinkWidth")
        setFixedWidth(QFontMetrics(font()).horizontalAdvance(lineEdit()->text()) + 4);
}

void ZTimeEdit::focusInEvent(QFocusEvent* event)
{
    // WheelFocus while focused lets wheelEvent pass the wheel on to the base.
    setFocusPolicy(Qt::WheelFocus);
    QDateTimeEdit::focusInEvent(event);
    updateStyle();
}

void ZTimeEdit::focusOutEvent(QFocusEvent* event)
{
    setFocusPolicy(Qt::StrongFocus);
    QAbstractSpinBox::focusOutEvent(event);
    updateStyle();
}

void ZTimeEdit::wheelEvent(QWheelEvent* event)
{
    if (focusPolicy() == Qt::StrongFocus) {
        event->ignore(); // on to the widget behind
        return;
    }
    QDateTimeEdit::wheelEvent(event);
}

void ZTimeEdit::showEvent(QShowEvent* event)
{
    updateStyle();
    QAbstractSpinBox::showEvent(event);
}

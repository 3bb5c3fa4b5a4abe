#pragma once

#include "ZSlider.h"

#include <QStringList>

// A ZSlider whose positions 0..1000 stand for times in milliseconds between
// 0 and the span endTime - startTime. The time under the pointer is shown as
// a tool tip.
class ZTimelineSlider : public ZSlider
{
    Q_OBJECT
    Q_PROPERTY(qint64 startTime READ startTime WRITE setStartTime)
    Q_PROPERTY(qint64 endTime READ endTime WRITE setEndTime)
    Q_PROPERTY(qint64 time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(QString styleTag READ styleTag WRITE setStyleTag)
    Q_PROPERTY(QStringList displayFormatList READ displayFormatList WRITE setDisplayFormatList)

public:
    explicit ZTimelineSlider(QWidget* parent = nullptr);
    ~ZTimelineSlider() override;

    int time2position(qint64 time) const;
    qint64 position2time(int position) const;

    qint64 startTime() const { return m_startTime; }
    qint64 endTime() const { return m_endTime; }
    qint64 time() const { return m_time; }
    QString styleTag() const { return m_styleTag; }
    QStringList displayFormatList() const { return m_displayFormatList; }

    // The text the hover tool tip shows for a pointer at x.
    QString hoverText(int x) const;

public slots:
    void setStartTime(qint64 start);
    void setEndTime(qint64 end);
    void setTimeRange(qint64 start, qint64 end);
    void setTime(qint64 time);
    void setStyleTag(QString const& tag) { m_styleTag = tag; }
    void setDisplayFormatList(QStringList const& formats) { m_displayFormatList = formats; }
    void reset();

signals:
    void timeChanged(qint64 time);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private slots:
    void onValueChanged(int value);

private:
    QString m_styleTag;
    QStringList m_displayFormatList;
    qint64 m_startTime = 0;
    qint64 m_endTime = 0;
    qint64 m_time = 0;
};

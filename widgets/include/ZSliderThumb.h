#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QToolButton>

#include <climits>

class ZMagnet;
class ZSlider;

// One handle of a ZSlider: holds its own value, is dragged along the groove,
// toggled by a click, and reports wheel turns and arrow keys as steps.
class ZSliderThumb : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QString styleTag READ styleTag WRITE setStyleTag)
    Q_PROPERTY(bool isSelectable READ isSelectable WRITE setSelectable)
    Q_PROPERTY(bool isDraggable READ isDraggable WRITE setDraggable)
    Q_PROPERTY(int pointOffset READ pointOffset WRITE setPointOffset)
    Q_PROPERTY(int parentMargin READ parentMargin WRITE setParentMargin)
    Q_PROPERTY(int zOrder READ zOrder WRITE setZOrder)

public:
    explicit ZSliderThumb(ZSlider* slider);
    ~ZSliderThumb() override;

    int value() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    void setMinimum(int minimum);
    void setMaximum(int maximum);

    // Created on first use; deleted with the thumb.
    ZMagnet* magnet();

    QString styleTag() const { return m_styleTag; }
    void setStyleTag(QString const& tag);
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool on) { m_selectable = on; }
    bool isDraggable() const { return m_draggable; }
    void setDraggable(bool on) { m_draggable = on; }
    int pointOffset() const { return m_pointOffset; }
    void setPointOffset(int offset);
    int parentMargin() const { return m_parentMargin; }
    void setParentMargin(int margin);
    int zOrder() const { return m_zOrder; }
    void setZOrder(int z);

    ZSlider* slider() const { return m_slider; }

    void repolish();
    void relayout();

    virtual QSize minimalSizeHint() const;

public slots:
    // Clamps to the slider's range, then to the thumb's own limits; emits
    // valueChanged on every call.
    void setValue(int value);
    void step(int factor);

signals:
    void valueChanged(int value);
    void dragStarted();
    void dragFinished();
    void stepped(int factor);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ZSlider* m_slider;
    ZMagnet* m_magnet = nullptr;
    QPoint m_pressPoint{-1, -1};
    QString m_styleTag;
    bool m_pressed = false;
    bool m_dragging = false;
    int m_value;
    int m_maximum = INT_MAX;
    int m_minimum = INT_MIN;
    int m_zOrder = 0;
    int m_pointOffset = 7;
    int m_parentMargin = 0;
    bool m_selectable = true;
    bool m_draggable = true;
};

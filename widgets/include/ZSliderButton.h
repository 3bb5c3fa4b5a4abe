#pragma once

#include <QWidget>

class QFrame;
class QSlider;
class QStackedWidget;
class QToolButton;

// A volume button: its icon shows one of five levels, and a click pops up a
// vertical 0..100 slider right above it. toggle() mutes and restores.
class ZSliderButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool onTop READ onTop WRITE setOnTop)
    Q_PROPERTY(bool shadow READ shadow WRITE setShadow)

public:
    explicit ZSliderButton(QWidget* parent = nullptr);
    ~ZSliderButton() override;

    bool onTop() const { return m_onTop; }
    void setOnTop(bool on);
    bool shadow() const { return m_shadow; }
    void setShadow(bool on);

    void setButtonState(bool checked);

    // Index of the level page shown (0 muted .. 4 loud).
    int currentLevel() const;
    QSlider* slider() const { return m_slider; }
    QFrame* sliderFrame() const { return m_frame; }
    QToolButton* levelButton(int level) const { return m_buttons[level]; }

public slots:
    void setValue(int value);
    void toggle();
    void toggle(bool on);

signals:
    void valueChanged(int value);
    void toggled(bool on);

protected slots:
    void showSlider();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* m_buttons[5];
    QSlider* m_slider;
    QFrame* m_frame;
    QStackedWidget* m_stack;
    int m_savedValue = 0;
    bool m_on = false;
    bool m_onTop = false;
    bool m_shadow = true;
};

// Return the top-level native window holding the native view with the given
// id, or 0 when no widget of this application has that id.
long RealWindowIdFromWId(long wid);
long GetNSWindowFromQWidgetWId(long wid);

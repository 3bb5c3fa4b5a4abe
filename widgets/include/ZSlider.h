/*
 * Declares a slider with several named thumbs whose groove is drawn from pixmaps instead of by the
 * style. Each thumb keeps its own value. The thumb named "default" is kept in step with the
 * slider's own value through a pair of guarded slots. The groove, the highlighted ranges and their
 * border lines are painted from four images that a hidden slider renders whenever the size, range,
 * value or a groove style changes. A press on the groove moves the toggled thumb, or the default
 * one when none is toggled, while wheel turns and arrow keys step only the toggled thumb.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QSlider>
#include <QString>

class ZSliderThumb;

// A slider with any number of named thumbs and highlighted spans. The groove
// is painted from four images rendered by the style sheet engine: empty,
// normal (filled), selected and border. The thumb "default" mirrors the
// slider's own value.
class ZSlider : public QSlider
{
    Q_OBJECT
    Q_PROPERTY(int grooveOffset READ grooveOffset WRITE setGrooveOffset)
    Q_PROPERTY(QString grooveEmptyStyle READ grooveEmptyStyle WRITE setGrooveEmptyStyle)
    Q_PROPERTY(QString grooveNormalStyle READ grooveNormalStyle WRITE setGrooveNormalStyle)
    Q_PROPERTY(QString grooveSelectedStyle READ grooveSelectedStyle WRITE setGrooveSelectedStyle)
    Q_PROPERTY(QString grooveBorderStyle READ grooveBorderStyle WRITE setGrooveBorderStyle)

public:
    // A highlighted span in slider units.
    struct Range
    {
        int start = 0;
        int end = 0;
        // Picks the selected groove image over the normal one for this span's strip when painting.
        bool selected = false;
    };

    explicit ZSlider(QWidget* parent = nullptr);
    ~ZSlider() override;

    ZSliderThumb* addThumb(QString name);
    void removeThumb(QString name);
    ZSliderThumb* thumb(QString const& name) const { return m_thumbs.value(name); }
    QMap<QString, ZSliderThumb*> thumbs() const { return m_thumbs; }
    ZSliderThumb* currentThumb() const { return m_currentThumb; }
    ZSliderThumb* defaultThumb() const { return m_defaultThumb; }

    void moveThumbTo(ZSliderThumb* thumb, int value);
    int pointToValue(QPoint point) const;
    int correctStickValue(ZSliderThumb* thumb, int value) const;
    void updateThumbLayout();
    void updateBackground();

    QList<Range> ranges() const { return m_ranges; }
    void setRanges(QList<Range> ranges);

    int grooveOffset() const { return m_grooveOffset; }
    void setGrooveOffset(int offset);
    QString grooveEmptyStyle() const { return m_grooveEmptyStyle; }
    void setGrooveEmptyStyle(QString const& style);
    QString grooveNormalStyle() const { return m_grooveNormalStyle; }
    void setGrooveNormalStyle(QString const& style);
    QString grooveSelectedStyle() const { return m_grooveSelectedStyle; }
    void setGrooveSelectedStyle(QString const& style);
    QString grooveBorderStyle() const { return m_grooveBorderStyle; }
    void setGrooveBorderStyle(QString const& style);

    // Pixels along the track between the two groove offsets.
    int trackLength() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void thumbToggled(bool flag);
    void defaultSliderSetValue(int value);
    void defaultSliderValueChanged(int value);

private:
    ZSliderThumb* activeThumb() const;

    // A hidden slider that shares this slider's parent and is restyled and rendered once per
    // groove image; the guarded pointer lets the destructor see whether it is already gone.
    QPointer<QSlider> m_renderSlider;
    // The thumb toggled on by a click, or null; wheel turns and arrow keys act only on it.
    ZSliderThumb* m_currentThumb = nullptr;
    ZSliderThumb* m_defaultThumb = nullptr;
    QList<Range> m_ranges;
    QMap<QString, ZSliderThumb*> m_thumbs;
    bool m_groovePressed = false;
    // Set while a toggle or value-sync slot runs, so the signals those slots cause do not call
    // back into them.
    bool m_guard = false;
    // Set by every groove setter; the next paint rebuilds all four images and clears it.
    bool m_imagesDirty = true;
    QPixmap m_emptyImage;
    QPixmap m_normalImage;
    QPixmap m_selectedImage;
    QPixmap m_borderImage;
    QString m_grooveEmptyStyle;
    QString m_grooveNormalStyle;
    QString m_grooveSelectedStyle;
    QString m_grooveBorderStyle;
    int m_grooveOffset = 6;
    // Starts off, and while it is off correctStickValue returns every value unchanged.
    bool m_sticking = false;
    int m_stickTolerance = 20; // per mille of the maximum
};

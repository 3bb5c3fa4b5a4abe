// The review window's transport bar: play/pause, frame steps, times, the
// seek slider with the play thumb and two cut thumbs, the cut-point fields
// and the volume pop-up.
#pragma once

#include "Converter/CutInterval.h"
#include "UI/ProjectEditor/EditorWindowReferrer.h"

#include <QPoint>
#include <QTime>
#include <QWidget>

#include <climits>
#include <memory>

// Declares the transport bar widget, which builds its children through Ui_PlayerControlWidget and
// keeps pointers to the play thumb, the two cut thumbs and the two cut-time edits, with a magnet
// point for each thumb. Its public slots take the form's button, slider, thumb and edit events,
// and its getters hand the form, thumbs and edits to other editor code. The four offset properties
// go through Qt's property system into two QPoints, so they can be set by name, for example from a
// style sheet's qproperty entries. The pause barrier is optional, and HasPauseBarrier reports
// whether one is held.
class Ui_PlayerControlWidget;
class ZMagnetSliderThumbPoint;
class ZSliderThumb;
class ZTimeEdit;

namespace Zolvex {
namespace Pindrel {

class PlayerPauseBarrier;
class PlayerWidget;

class PlayerControlWidget : public QWidget, public EditorWindowReferrer
{
    Q_OBJECT
    Q_PROPERTY(int leftTimeEditOffsetX READ GetLeftTimeEditOffsetX WRITE SetLeftTimeEditOffsetX)
    Q_PROPERTY(int leftTimeEditOffsetY READ GetLeftTimeEditOffsetY WRITE SetLeftTimeEditOffsetY)
    Q_PROPERTY(int rightTimeEditOffsetX READ GetRightTimeEditOffsetX WRITE SetRightTimeEditOffsetX)
    Q_PROPERTY(int rightTimeEditOffsetY READ GetRightTimeEditOffsetY WRITE SetRightTimeEditOffsetY)

public:
    explicit PlayerControlWidget(QWidget* parent);
    // Declared here and defined out of line because the unique_ptr members hold forward-declared
    // types, which must be complete where they are deleted.
    ~PlayerControlWidget() override;

    PlayerWidget* GetPlayerWidget();
    void ResetCutThumb();
    CutInterval GetCutInterval() const;
    CutInterval GetFullInterval() const;
    QTime thumbPositionToQTime(int position) const;
    ZSliderThumb* GetActiveThumb();
    void Retranslate();

    Ui_PlayerControlWidget& GetForm() { return *m_form; }
    ZSliderThumb* GetPlayThumb() const { return m_playThumb; }
    ZSliderThumb* GetLeftCutThumb() const { return m_leftCutThumb; }
    ZSliderThumb* GetRightCutThumb() const { return m_rightCutThumb; }
    ZTimeEdit* GetLeftCutEdit() const { return m_leftCutEdit; }
    ZTimeEdit* GetRightCutEdit() const { return m_rightCutEdit; }
    bool HasPauseBarrier() const { return m_pauseBarrier != nullptr; }

public slots:
    void UpdateUiFromGuiThreadSlot();
    void ChangePreviewPosition(qint64 time);
    int GetLeftTimeEditOffsetX() const { return m_leftOffset.x(); }
    int GetLeftTimeEditOffsetY() const { return m_leftOffset.y(); }
    void SetLeftTimeEditOffsetX(int offset) { m_leftOffset.setX(offset); }
    void SetLeftTimeEditOffsetY(int offset) { m_leftOffset.setY(offset); }
    int GetRightTimeEditOffsetX() const { return m_rightOffset.x(); }
    int GetRightTimeEditOffsetY() const { return m_rightOffset.y(); }
    void SetRightTimeEditOffsetX(int offset) { m_rightOffset.setX(offset); }
    void SetRightTimeEditOffsetY(int offset) { m_rightOffset.setY(offset); }
    void OnPlayButtonClicked();
    void OnSeekSliderTimeChanged(qint64 time);
    void OnNextFrameClicked();
    void OnPreviousFrameClicked();
    void OnVolumeSliderControlButtonClicked();
    void OnVolumeSliderMoved(int position);
    void OnVolumeSliderPressed();
    void OnPlayThumbToggled(bool checked);
    void OnLeftCutThumbToggled(bool checked);
    void OnRightCutThumbToggled(bool checked);
    void OnPlayThumbDragStarted();
    void OnLeftCutThumbDragStarted();
    void OnRightCutThumbDragStarted();
    void OnLeftCutEditTimeChanged();
    void OnRightCutEditTimeChanged();
    void SetupCutLimits(int position);
    // Forwards 0 to SetupCutLimits(int); having no parameters, it can also be connected to signals
    // that carry none.
    void SetupCutLimits() { SetupCutLimits(0); }

private:
    std::unique_ptr<Ui_PlayerControlWidget> m_form;
    ZSliderThumb* m_playThumb;
    ZSliderThumb* m_leftCutThumb;
    ZSliderThumb* m_rightCutThumb;
    ZTimeEdit* m_leftCutEdit;
    ZTimeEdit* m_rightCutEdit;
    // Offsets of the left and right cut-time edits, kept only as the storage behind the four
    // properties above.
    QPoint m_leftOffset;
    QPoint m_rightOffset;
    std::unique_ptr<ZMagnetSliderThumbPoint> m_playPoint;
    std::unique_ptr<ZMagnetSliderThumbPoint> m_leftPoint;
    std::unique_ptr<ZMagnetSliderThumbPoint> m_rightPoint;
    // Null while no barrier is set; because the barrier is a QObject held here, its connection to
    // the player goes away when it is reset or this widget is destroyed.
    std::unique_ptr<PlayerPauseBarrier> m_pauseBarrier;
    // Starts at LLONG_MIN, below any microsecond time, so the first previewed time always differs
    // from it.
    qint64 m_lastPreviewed = LLONG_MIN;
};

} // namespace Pindrel
} // namespace Zolvex

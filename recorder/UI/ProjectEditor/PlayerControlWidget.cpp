/*
 * Drives the transport bar under the player: a timeline slider with a play thumb and two cut
 * thumbs, a play button, frame steps and a volume pop-up. The editor window must be set first,
 * because every player call goes through GetEditorWindow. The player's signals call
 * UpdateUiFromGuiThreadSlot and ChangePreviewPosition. Moving a cut thumb runs SetupCutLimits,
 * which keeps the cut thumbs at least one second apart, syncs their time edits, shades the kept
 * range and previews the frame. Slider times are milliseconds and the player's times are 1000
 * times that, hence the conversions by 1000.
 */
#include "UI/ProjectEditor/PlayerControlWidget.h"

#include "UI/ProjectEditor/EditorWindow.h"
#include "UI/ProjectEditor/PlayerControlWidgetUi.h"
#include "UI/ProjectEditor/PlayerTimeAction.h"
#include "UI/ProjectEditor/PlayerWidget.h"
#include "UI/ProjectEditor/ZTimeEdit.h"
#include "Utils/SignalBlocker.h"
#include "Utils/WidgetStyle.h"

#include <Zolvex/Exception>
#include <ZMagnet.h>
#include <ZSliderThumb.h>

#include <boost/throw_exception.hpp>
#include <glog/logging.h>

#include <QApplication>
#include <QCursor>
#include <QStyle>

#include <cstdlib>

namespace Zolvex {
namespace Pindrel {

namespace {

// "mm:ss", with hours in front from one hour on.
QString TimeText(qint64 ms)
{
    // For -3723000 ms, a is 3723000, the minutes are 62 % 60 = 02, the seconds are 03 and the
    // hours 01, giving "-01:02:03". 59000 gives "00:59".
    const qint64 a = std::llabs(ms);
    const QString sign = ms < 0 ? "-" : "";
    const QString mmss = QString("%1:%2")
                             .arg((a / 60000) % 60, 2, 10, QChar('0'))
                             .arg((a / 1000) % 60, 2, 10, QChar('0'));
    if (a >= 3600000)
        return sign + QString("%1:").arg(a / 3600000, 2, 10, QChar('0')) + mmss;
    return sign + mmss;
}

} // namespace

PlayerControlWidget::PlayerControlWidget(QWidget* parent)
    : QWidget(parent), m_form(new Ui_PlayerControlWidget)
{
    m_form->setupUi(this);
    Ui_PlayerControlWidget& ui = *m_form;

    // The volume slider lives in a pop-up above its button.
    ui.volumeSliderFrame->hide();
    // Qt::Popup makes the frame a top-level pop-up that closes when the user clicks outside it; it
    // is one button wide and 100 pixels tall.
    ui.volumeSliderFrame->setWindowFlags(ui.volumeSliderFrame->windowFlags() | Qt::Popup);
    ui.volumeSliderFrame->resize(ui.volumeSliderControlButton->width(), 100);

    connect(ui.playButton, SIGNAL(clicked()), this, SLOT(OnPlayButtonClicked()));
    connect(ui.seekSlider, SIGNAL(timeChanged(qint64)), this, SLOT(OnSeekSliderTimeChanged(qint64)));
    connect(ui.volumeSliderControlButton, SIGNAL(clicked()), this, SLOT(OnVolumeSliderControlButtonClicked()));
    connect(ui.volumeSlider, SIGNAL(sliderMoved(int)), this, SLOT(OnVolumeSliderMoved(int)));
    connect(ui.volumeSlider, SIGNAL(sliderPressed()), this, SLOT(OnVolumeSliderPressed()));

    // The slider's default thumb is the play thumb; the two added thumbs mark the cut.
    m_playThumb = ui.seekSlider->defaultThumb();
    m_leftCutThumb = ui.seekSlider->addThumb("leftCutBorder");
    m_rightCutThumb = ui.seekSlider->addThumb("rightCutBorder");
    m_leftCutThumb->setToolTip(tr("Left cut thumb"));
    m_rightCutThumb->setToolTip(tr("Right cut thumb"));

    // Each thumb's magnet is given the points of the other kind of thumb, all with the same
    // magnetism: the play thumb gets both cut points, and each cut thumb gets the play point.
    m_playPoint.reset(new ZMagnetSliderThumbPoint(m_playThumb));
    m_leftPoint.reset(new ZMagnetSliderThumbPoint(m_leftCutThumb));
    m_rightPoint.reset(new ZMagnetSliderThumbPoint(m_rightCutThumb));
    ZMagnet::Magnetism magnetism;
    magnetism.upApproach = magnetism.downLeave = magnetism.downApproach = magnetism.upLeave = 10;
    m_playThumb->magnet()->attachPoint(m_leftPoint.get(), magnetism);
    m_playThumb->magnet()->attachPoint(m_rightPoint.get(), magnetism);
    m_leftCutThumb->magnet()->attachPoint(m_playPoint.get(), magnetism);
    m_rightCutThumb->magnet()->attachPoint(m_playPoint.get(), magnetism);

    // Any value change of a cut thumb, including one set by code, runs SetupCutLimits with the new
    // position.
    connect(m_leftCutThumb, SIGNAL(valueChanged(int)), this, SLOT(SetupCutLimits(int)));
    connect(m_rightCutThumb, SIGNAL(valueChanged(int)), this, SLOT(SetupCutLimits(int)));
    connect(m_playThumb, SIGNAL(toggled(bool)), this, SLOT(OnPlayThumbToggled(bool)));
    connect(m_leftCutThumb, SIGNAL(toggled(bool)), this, SLOT(OnLeftCutThumbToggled(bool)));
    connect(m_rightCutThumb, SIGNAL(toggled(bool)), this, SLOT(OnRightCutThumbToggled(bool)));
    connect(m_playThumb, SIGNAL(dragStarted()), this, SLOT(OnPlayThumbDragStarted()));
    connect(m_leftCutThumb, SIGNAL(dragStarted()), this, SLOT(OnLeftCutThumbDragStarted()));
    connect(m_rightCutThumb, SIGNAL(dragStarted()), this, SLOT(OnRightCutThumbDragStarted()));

    // Both time edits start hidden; toggling a cut thumb shows its own edit.
    const QStringList formats = {"mm:ss", "h:mm:ss", "hh:mm:ss"};
    ZTimeEdit* edits[2] = {nullptr, nullptr};
    const char* names[2] = {"leftCutTimeEdit", "rightCutTimeEdit"};
    for (int i = 0; i < 2; ++i) {
        ZTimeEdit* edit = new ZTimeEdit(this);
        edit->setObjectName(names[i]);
        edit->hide();
        edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        edit->setStyleTag("shrinkWidth");
        edit->setDisplayFormatList(formats);
        edit->setProperty("forceMaxtimeFormat", true);
        edits[i] = edit;
    }
    m_leftCutEdit = edits[0];
    m_rightCutEdit = edits[1];
    connect(m_leftCutEdit, SIGNAL(timeChanged(QTime)), this, SLOT(OnLeftCutEditTimeChanged()));
    connect(m_rightCutEdit, SIGNAL(timeChanged(QTime)), this, SLOT(OnRightCutEditTimeChanged()));

    connect(ui.nextFrameButton, SIGNAL(clicked()), this, SLOT(OnNextFrameClicked()));
    connect(ui.prevFrameButton, SIGNAL(clicked()), this, SLOT(OnPreviousFrameClicked()));
}

PlayerControlWidget::~PlayerControlWidget()
{
    m_pauseBarrier.reset();
    // The thumbs' magnets must not keep the points they are given.
    m_playThumb->magnet()->detachPoint(m_leftPoint.get());
    m_playThumb->magnet()->detachPoint(m_rightPoint.get());
    m_leftCutThumb->magnet()->detachPoint(m_playPoint.get());
    m_rightCutThumb->magnet()->detachPoint(m_playPoint.get());
    // The points are released only after every magnet has let go of them.
    m_rightPoint.reset();
    m_leftPoint.reset();
    m_playPoint.reset();
}

PlayerWidget* PlayerControlWidget::GetPlayerWidget()
{
    // Throws through GetEditorWindow until the window has been set.
    return GetEditorWindow().GetPlayerWidget();
}

QTime PlayerControlWidget::thumbPositionToQTime(int position) const
{
    // The time is truncated to int milliseconds, and QTime wraps at midnight, so a position at 24
    // hours or more maps back into the day.
    return QTime(0, 0).addMSecs(static_cast<int>(m_form->seekSlider->position2time(position)));
}

ZSliderThumb* PlayerControlWidget::GetActiveThumb()
{
    // A checked left cut thumb wins over a checked right one; with neither checked, the play thumb
    // is the active one.
    if (m_leftCutThumb->isChecked())
        return m_leftCutThumb;
    if (m_rightCutThumb->isChecked())
        return m_rightCutThumb;
    return m_playThumb;
}

void PlayerControlWidget::Retranslate()
{
    m_form->retranslateUi(this);
}

CutInterval PlayerControlWidget::GetCutInterval() const
{
    CutInterval interval;
    // Both ends are always set, in player time: the slider's milliseconds times 1000.
    interval.hasBegin = interval.hasEnd = true;
    interval.begin = m_form->seekSlider->position2time(m_leftCutThumb->value()) * 1000;
    interval.end = m_form->seekSlider->position2time(m_rightCutThumb->value()) * 1000;
    return interval;
}

CutInterval PlayerControlWidget::GetFullInterval() const
{
    CutInterval interval;
    interval.hasBegin = interval.hasEnd = true;
    interval.begin = m_form->seekSlider->position2time(m_form->seekSlider->minimum()) * 1000;
    interval.end = m_form->seekSlider->position2time(m_form->seekSlider->maximum()) * 1000;
    return interval;
}

void PlayerControlWidget::SetupCutLimits(int position)
{
    PlayerWidget* player = GetPlayerWidget();
    // Any cut thumb move pauses playback first.
    player->Pause();
    ZTimelineSlider* slider = m_form->seekSlider;
    const int minimum = slider->minimum();
    const int maximum = slider->maximum();
    const qint64 span = slider->endTime() - slider->startTime();
    const int left = m_leftCutThumb->value();
    const int right = m_rightCutThumb->value();

    // Thumb signals are blocked while the limits change, because a new limit can move a thumb's
    // value and run this slot again.
    SignalBlocker leftThumbBlocker(m_leftCutThumb, true);
    SignalBlocker rightThumbBlocker(m_rightCutThumb, true);

    // One second of the recording in slider positions; none for an empty one.
    const int gap = span > 0 ? static_cast<int>((maximum - minimum) * 1000.0 / span) : 0;
    if (m_leftCutThumb->minimum() != minimum)
        m_leftCutThumb->setMinimum(minimum);
    if (m_leftCutThumb->maximum() != right - gap)
        m_leftCutThumb->setMaximum(right - gap);
    if (m_rightCutThumb->minimum() != left + gap)
        m_rightCutThumb->setMinimum(left + gap);
    if (m_rightCutThumb->maximum() != maximum)
        m_rightCutThumb->setMaximum(maximum);

    // Edit signals are blocked as well; otherwise setTime would run the edits' slots and set the
    // thumbs back.
    SignalBlocker leftEditBlocker(m_leftCutEdit, true);
    SignalBlocker rightEditBlocker(m_rightCutEdit, true);

    m_leftCutEdit->setMinimumTime(thumbPositionToQTime(m_leftCutThumb->minimum()));
    m_leftCutEdit->setMaximumTime(thumbPositionToQTime(m_leftCutThumb->maximum()));
    // The left edit sits with its right edge at m_leftOffset from its thumb, and the right edit
    // with its left edge at m_rightOffset from its thumb.
    m_leftCutEdit->move(m_leftCutThumb->mapTo(this, QPoint(m_leftOffset.x() - m_leftCutEdit->width(),
                                                            m_leftOffset.y())));
    m_rightCutEdit->setMinimumTime(thumbPositionToQTime(m_rightCutThumb->minimum()));
    m_rightCutEdit->setMaximumTime(thumbPositionToQTime(m_rightCutThumb->maximum()));
    m_rightCutEdit->move(m_rightCutThumb->mapTo(this, m_rightOffset));
    m_leftCutEdit->setTime(thumbPositionToQTime(m_leftCutThumb->value()));
    m_rightCutEdit->setTime(thumbPositionToQTime(m_rightCutThumb->value()));

    // The kept range, from the left thumb to the right thumb, becomes the slider's only range,
    // unselected.
    ZSlider::Range range;
    range.start = m_leftCutThumb->value();
    range.end = m_rightCutThumb->value();
    range.selected = false;
    slider->setRanges(QList<ZSlider::Range>() << range);
    slider->updateBackground();

    // The old barrier is dropped before any new one is made. A new one is placed at the right
    // thumb's time in player units, and none when the right thumb is at the end.
    m_pauseBarrier.reset();
    if (m_rightCutThumb->value() != maximum)
        m_pauseBarrier.reset(
            new PlayerPauseBarrier(*player, slider->position2time(m_rightCutThumb->value()) * 1000));

    // A position already previewed, such as one set by ChangePreviewPosition, is not previewed
    // again.
    if (position != m_lastPreviewed) {
        player->PreviewFrame(slider->position2time(position) * 1000);
        m_lastPreviewed = position;
    }

    // The blockers are reverted in the reverse order of their creation.
    rightEditBlocker.revert();
    leftEditBlocker.revert();
    rightThumbBlocker.revert();
    leftThumbBlocker.revert();
}

void PlayerControlWidget::ResetCutThumb()
{
    ZTimelineSlider* slider = m_form->seekSlider;
    m_leftCutThumb->setChecked(false);
    m_rightCutThumb->setChecked(false);
    // The play thumb becomes the active one again.
    m_playThumb->setChecked(true);
    // These setValue calls emit valueChanged unblocked, so SetupCutLimits already runs for each of
    // them. The explicit call then previews position 0, unless 0 was the last position previewed.
    m_leftCutThumb->setValue(slider->minimum());
    m_rightCutThumb->setValue(slider->maximum());
    SetupCutLimits(0);
    m_leftCutEdit->setTime(thumbPositionToQTime(0));
    m_rightCutEdit->setTime(thumbPositionToQTime(slider->maximum()));
    // Both edits stay hidden until a cut thumb is toggled.
    m_leftCutEdit->hide();
    m_rightCutEdit->hide();
}

void PlayerControlWidget::UpdateUiFromGuiThreadSlot()
{
    PlayerWidget* player = GetPlayerWidget();
    // Player times are brought to the slider's milliseconds.
    const qint64 current = player->GetCurrentPlayTime() / 1000;
    const qint64 total = player->GetTotalTime() / 1000;
    m_form->seekSlider->setEndTime(total);
    m_form->seekSlider->setTime(current);
    m_form->estimatedTimeLabel->setText(TimeText(total));
    m_form->currentTimeLabel->setText(TimeText(current));

    QString look;
    // State 1 gets the Play look and state 0 the Pause look; any other state keeps the present
    // look.
    if (player->GetState() == 1)
        look = "Play";
    else if (player->GetState() == 0)
        look = "Pause";
    // The button is restyled only when its look actually changes.
    if (!look.isEmpty() && Zolvex::Util::GetWidgetStyle(m_form->playButton, "SubStyle") != look) {
        // The plain glyph first: a theme's icon for the new look replaces it.
        m_form->playButton->setIcon(
            style()->standardIcon(look == "Play" ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
        Zolvex::Util::ApplyWidgetStyle(m_form->playButton, look, "SubStyle");
        m_form->playButton->update();
    }
}

void PlayerControlWidget::OnSeekSliderTimeChanged(qint64 time)
{
    QWidget* top = window();
    // Only the user's drag reaches the player: the window must be shown and active, the cursor
    // over the slider, and the left button the only one held.
    if (!top->isVisible() || QApplication::activeWindow() != top)
        return;
    ZTimelineSlider* slider = m_form->seekSlider;
    if (!slider->rect().contains(slider->mapFromGlobal(QCursor::pos())))
        return;
    if (QApplication::mouseButtons() != Qt::LeftButton)
        return;
    PlayerWidget* player = GetPlayerWidget();
    // Outside state 1, a move of 500 ms or less from the current time is ignored. At 10000 ms, a
    // drag to 10400 does nothing, while a drag to 10600 seeks to 10600000.
    if (player->GetState() != 1 && std::llabs(time - player->GetCurrentPlayTime() / 1000) <= 500)
        return;
    player->SeekToTime(time * 1000);
}

void PlayerControlWidget::OnPlayButtonClicked()
{
    VLOG(31) << __PRETTY_FUNCTION__;
    // Pressing the button makes the play thumb the active one and unchecks both cut thumbs.
    m_leftCutThumb->setChecked(false);
    m_rightCutThumb->setChecked(false);
    m_playThumb->setChecked(true);
    PlayerWidget* player = GetPlayerWidget();
    // In state 0 a click pauses; in any other state it plays.
    if (player->GetState() != 0)
        player->Play();
    else
        player->Pause();
}

void PlayerControlWidget::OnNextFrameClicked()
{
    VLOG(31) << __PRETTY_FUNCTION__;
    // The flag is true while a cut thumb is the active one.
    GetPlayerWidget()->NextFrame(GetActiveThumb() != m_playThumb);
}

void PlayerControlWidget::OnPreviousFrameClicked()
{
    VLOG(31) << __PRETTY_FUNCTION__;
    GetPlayerWidget()->PreviousFrame(GetActiveThumb() != m_playThumb);
}

void PlayerControlWidget::ChangePreviewPosition(qint64 time)
{
    ZSliderThumb* active = GetActiveThumb();
    if (active == m_playThumb)
        return;
    // The frame shown is the answer to a preview: the thumb goes to it
    // without asking for it again. A frame that maps to a position next to
    // the one asked for would otherwise be previewed back and forth for ever.
    const int position = m_form->seekSlider->time2position(time / 1000);
    m_lastPreviewed = position;
    active->setValue(position);
}

void PlayerControlWidget::OnPlayThumbToggled(bool checked)
{
    // Checking a thumb previews the frame at its position.
    if (checked)
        GetPlayerWidget()->PreviewFrame(m_form->seekSlider->position2time(m_playThumb->value()) * 1000);
}

void PlayerControlWidget::OnLeftCutThumbToggled(bool checked)
{
    // Only the toggled cut thumb's edit can be visible; the other edit is hidden.
    m_rightCutEdit->hide();
    m_leftCutEdit->setVisible(checked);
    if (checked)
        GetPlayerWidget()->PreviewFrame(m_form->seekSlider->position2time(m_leftCutThumb->value()) * 1000);
}

void PlayerControlWidget::OnRightCutThumbToggled(bool checked)
{
    m_leftCutEdit->hide();
    m_rightCutEdit->setVisible(checked);
    if (checked)
        GetPlayerWidget()->PreviewFrame(m_form->seekSlider->position2time(m_rightCutThumb->value()) * 1000);
}

void PlayerControlWidget::OnPlayThumbDragStarted()
{
    // Starting a drag makes that thumb the checked one.
    m_playThumb->setChecked(true);
}

void PlayerControlWidget::OnLeftCutThumbDragStarted()
{
    m_leftCutThumb->setChecked(true);
}

void PlayerControlWidget::OnRightCutThumbDragStarted()
{
    m_rightCutThumb->setChecked(true);
}

void PlayerControlWidget::OnLeftCutEditTimeChanged()
{
    const QTime t = m_leftCutEdit->time();
    // The edit shows whole seconds, and the milliseconds are set to 67 before converting: 00:01:05
    // becomes 65067 ms and then a slider position. Setting the thumb runs SetupCutLimits.
    const QTime withMs(t.hour(), t.minute(), t.second(), 67);
    m_leftCutThumb->setValue(m_form->seekSlider->time2position(QTime(0, 0).msecsTo(withMs)));
}

void PlayerControlWidget::OnRightCutEditTimeChanged()
{
    const QTime t = m_rightCutEdit->time();
    const QTime withMs(t.hour(), t.minute(), t.second(), 67);
    // Same conversion as for the left edit, applied to the right cut thumb.
    m_rightCutThumb->setValue(m_form->seekSlider->time2position(QTime(0, 0).msecsTo(withMs)));
}

void PlayerControlWidget::OnVolumeSliderControlButtonClicked()
{
    // Throws when the widget has no parent.
    if (!parentWidget())
        BOOST_THROW_EXCEPTION(Zolvex::AddStack("No parent widget"));
    QFrame* popup = m_form->volumeSliderFrame;
    const QPoint button = m_form->volumeSliderControlButton->mapToGlobal(QPoint(0, 0));
    const QPoint top = mapToGlobal(QPoint(0, 0));
    popup->show();
    // The pop-up's left edge sits four pixels left of the button, and its bottom meets the top of
    // this widget.
    popup->move(button.x() - 4, top.y() - popup->height());
}

void PlayerControlWidget::OnVolumeSliderMoved(int position)
{
    // The slider position is passed to the player as the volume as it is.
    GetPlayerWidget()->SetVolume(position);
}

void PlayerControlWidget::OnVolumeSliderPressed()
{
    // A press applies the slider's current value before any move.
    GetPlayerWidget()->SetVolume(m_form->volumeSlider->value());
}

} // namespace Pindrel
} // namespace Zolvex

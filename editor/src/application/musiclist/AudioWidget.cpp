/*
 * Shows one music list row as a widget bound to a model index. updateView pulls every field
 * through the model's roles and sets the labels, buttons, volume control and time slider. User
 * actions leave only as removeRequested or changeRequested with a role and value, for the delegate
 * to route to the model. The updatingVolume and updatingPosition flags stop refreshes from echoing
 * back as requests. Two hidden thumbs on the time slider hold the cut borders, which showRange
 * draws as the highlighted span.
 */
#include "application/musiclist/AudioWidget.h"

#include "application/musiclist/AudioListModel.h"
#include "application/musiclist/AudioWidgetForm.h"

#include <ZSliderThumb.h>

#include <QCursor>
#include <QEvent>
#include <QSlider>
#include <QStyle>
#include <QTime>
#include <QToolTip>

namespace {
const char* const ACTION_PLAY = "play";
const char* const ACTION_STOP = "stop";

} // namespace

AudioWidget::AudioWidget(const QModelIndex& modelIndex, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_AudioWidget)
    , index(modelIndex)
{
    ui->setupUi(this);
    // The thumbs start at the slider's ends, so an untrimmed track spans the whole slider; the
    // slider itself shows only while playing.
    leftThumb = ui->timeSlider->addThumb(QStringLiteral("leftCutBorder"));
    leftThumb->hide();
    rightThumb = ui->timeSlider->addThumb(QStringLiteral("rightCutBorder"));
    rightThumb->hide();
    leftThumb->setValue(ui->timeSlider->minimum());
    rightThumb->setValue(ui->timeSlider->maximum());
    ui->timeSlider->hide();
}

AudioWidget::~AudioWidget()
{
    delete ui;
}

void AudioWidget::showRange()
{
    ZSlider::Range range;
    range.start = leftThumb->value();
    range.end = rightThumb->value();
    ui->timeSlider->setRanges({range});
    ui->timeSlider->updateBackground();
}

void AudioWidget::updateView()
{
    // The sizing widget, built with an empty index, returns here and keeps its initial layout.
    if (!index.isValid())
        return;
    const QString name = index.data(AudioListModel::NameRole).toString();
    const bool playing = index.data(AudioListModel::PlayingRole).toBool();
    const bool hasFile = index.data(AudioListModel::HasFileRole).toBool();
    const int volume = index.data(AudioListModel::VolumeRole).toInt();
    const qint64 length = index.data(AudioListModel::DurationRole).toLongLong();
    const qint64 position = index.data(AudioListModel::PositionRole).toLongLong();
    const qint64 from = index.data(AudioListModel::LeftBorderRole).toLongLong();
    const qint64 to = index.data(AudioListModel::RightBorderRole).toLongLong();

    ui->name->setOriginalText(name);
    ui->timeSlider->setVisible(playing);

    // This dynamic property keeps the last shown playing state; it is invalid at first, so the
    // first call always sets the button action and the border buttons.
    const QVariant shown = property("playing");
    const bool stateChanged = !shown.isValid() || shown.toBool() != playing;
    if (stateChanged) {
        ui->playButton->setProperty("action", QString::fromLatin1(playing ? ACTION_STOP : ACTION_PLAY));
        setProperty("playing", playing);
        ui->leftBorderButton->setEnabled(playing);
        ui->rightBorderButton->setEnabled(playing);
    }

    updatingVolume = true;
    if (QSlider* slider = ui->volumeButton->findChild<QSlider*>())
        if (slider->value() != volume) {
            // Both the blocked signals and the flag keep this refresh from coming back as a volume
            // request.
            const bool blocked = ui->volumeButton->blockSignals(true);
            ui->volumeButton->setValue(volume);
            ui->volumeButton->blockSignals(blocked);
        }
    updatingVolume = false;

    // setPosition ignores slider moves caused by these two calls.
    updatingPosition = true;
    ui->timeSlider->setTimeRange(0, length);
    ui->timeSlider->setTime(position);
    updatingPosition = false;

    ui->playButton->setEnabled(hasFile);

    // Each border button is checked when its border is trimmed: with length 60000, from 0 and to
    // 45000, the left is off and the right on. Signals are blocked so the toggle slots don't send
    // the borders back.
    for (auto entry : {qMakePair(ui->leftBorderButton, from != 0), qMakePair(ui->rightBorderButton, to != length)}) {
        const bool blocked = entry.first->blockSignals(true);
        entry.first->setChecked(entry.second);
        entry.first->blockSignals(blocked);
    }
    leftThumb->setValue(ui->timeSlider->time2position(from));
    rightThumb->setValue(ui->timeSlider->time2position(to));
    showRange();

    ui->duration->setVisible(!playing);
    // Shows the trimmed length modulo one day: to − from = 3725000 ms gives 01:02:05.
    ui->duration->setOriginalText(QTime(0, 0).addMSecs(int((to - from) % 86400000)).toString(QStringLiteral("hh:mm:ss")));

    // Re-polishing makes style rules that match the changed properties apply again.
    if (stateChanged) {
        for (QWidget* w : {static_cast<QWidget*>(ui->name), static_cast<QWidget*>(ui->playButton)}) {
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
    }
}

void AudioWidget::togglePlaying()
{
    // Asks for the opposite of the model's state, not of the button's.
    const bool playing = index.data(AudioListModel::PlayingRole).toBool();
    emit changeRequested(index, AudioListModel::PlayingRole, QVariant(!playing));
}

void AudioWidget::setVolume(int value)
{
    if (!updatingVolume)
        emit changeRequested(index, AudioListModel::VolumeRole, QVariant(value));
}

void AudioWidget::showVolumeTooltip(int value)
{
    QSlider* slider = ui->volumeButton->findChild<QSlider*>();
    if (!slider)
        return;
    // Shows four times the slider value, the part's volume scale: a slider value of 25 reads 100%.
    const QString text = tr("%1%").arg(value * 4);
    slider->setToolTip(text);
    if (slider->isVisible())
        QToolTip::showText(QCursor::pos(), text, slider, slider->rect());
}

void AudioWidget::setPosition(qint64 time)
{
    if (!updatingPosition)
        emit changeRequested(index, AudioListModel::PositionRole, QVariant(time));
}

void AudioWidget::toogleLeftBorder(int state)
{
    // Checking puts the border at the current playhead; unchecking moves it back to the slider's
    // end. The emitted value is that thumb converted back to time.
    leftThumb->setValue(state == Qt::Checked ? ui->timeSlider->time2position(ui->timeSlider->time())
                                             : ui->timeSlider->minimum());
    showRange();
    checkBordersValidity();
    emit changeRequested(
        index, AudioListModel::LeftBorderRole, QVariant(ui->timeSlider->position2time(leftThumb->value())));
}

void AudioWidget::toogleRightBorder(int state)
{
    rightThumb->setValue(state == Qt::Checked ? ui->timeSlider->time2position(ui->timeSlider->time())
                                              : ui->timeSlider->maximum());
    showRange();
    checkBordersValidity();
    emit changeRequested(
        index, AudioListModel::RightBorderRole, QVariant(ui->timeSlider->position2time(rightThumb->value())));
}

void AudioWidget::checkBordersValidity()
{
    // Crossed borders, such as left at 40 s and right at 30 s, uncheck both buttons.
    if (rightThumb->value() >= leftThumb->value())
        return;
    ui->leftBorderButton->setCheckState(Qt::Unchecked);
    ui->rightBorderButton->setCheckState(Qt::Unchecked);
}

void AudioWidget::remove()
{
    emit removeRequested(index);
}

void AudioWidget::changeEvent(QEvent* event)
{
    // Rebuilds the form's texts when the language changes.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}

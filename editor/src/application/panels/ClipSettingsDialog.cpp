/*
 * Lets the user set the volume, picture duration, playback speed and four automatic picture
 * corrections for a group of clips at once. updateView reads every observed clip, shows only the
 * sections that fit the kinds of media present, and marks a control undefined when the clips
 * disagree. Each edit slot adds its control to changedControls and wakes applyScheduler.
 * applyScheduler's call to applySettings then writes only the recorded controls into the clips
 * they apply to, and clears the set. exec publishes the opening transaction before its modal loop,
 * and accept and reject publish the closing one after settling the recorded edits.
 */
#include "application/panels/ClipSettingsDialog.h"

#include "application/panels/ClipSettingsDialogForm.h"
#include "application/util/Format.h"
#include "application/util/Workaround.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QToolTip>

#include <cmath>

namespace {

// All widgets are unpolished before any is polished again, so a changed styleHint property takes
// effect; style sheets do not re-evaluate property selectors on their own.
void restyle(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets)
        w->style()->unpolish(w);
    for (QWidget* w : widgets)
        w->style()->polish(w);
}

void markUndefined(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets)
        w->setProperty("styleHint", QStringLiteral("undefined"));
    restyle(widgets);
}

long long length(const Composition::Range* range)
{
    return range ? range->to - range->from : 0;
}

// The file's length over the story's: 1 where either is missing or empty.
double clipSpeed(const Story::Part* part)
{
    const long long onStory = length(part->storyRange);
    const long long inFile = length(part->fileRange);
    if (onStory <= 0 || inFile <= 0)
        return 1.0;
    // For a clip that shows 4000 ms of file in 2000 ms of story, this gives 2.0.
    return double(inFile) / double(onStory);
}

const QTime shortestDuration(0, 0, 0, 10);

} // namespace

ClipSettingsDialog::ClipSettingsDialog(QList<const Story::Part*> parts, QWidget* parent)
    : Message::Details::Agent("ClipSettingsDialog")
    , QDialog(parent)
    , ui(new Ui_ClipSettingsDialog)
    , applyScheduler(this, &ClipSettingsDialog::applySettings, 100, true)
{
    ui->setupUi(this);
    Workaround::Ui::apply(this);
    // The Restore Defaults button gets the left style hint and is restyled at once, so the hint
    // shows.
    if (QPushButton* restore = ui->buttonBox->button(QDialogButtonBox::RestoreDefaults)) {
        restore->setProperty("styleHint", QStringLiteral("left"));
        restyle({restore});
    }
    // Null parts are skipped. The first non-null part decides the story used for transactions, and
    // every part is observed so that clips() returns it.
    for (const Story::Part* part : parts) {
        if (!part)
            continue;
        if (!story)
            story = part->story;
        Message::View<Story::Part>::observe(part);
    }
    // Filling the controls here settles which sections are visible before showEvent fixes the
    // size.
    updateView();
}

ClipSettingsDialog::~ClipSettingsDialog()
{
    delete ui;
}

int ClipSettingsDialog::speedToValue(double speed)
{
    // Zero, negative, NaN and infinite speeds all map to the neutral value 0; NaN fails the
    // comparison with 0.
    if (!(speed > 0) || std::isinf(speed))
        return 0;
    const int minimum = -100, maximum = 100;
    const double x = std::log10(speed);
    // With minimum -100, both branches compute 100·log10(speed) + 0.5, and trunc then cuts toward
    // zero. Speed 2 gives 30.6, so 30. Speed 1 gives 0. Speed 0.5 gives -29.6, so -29. Results
    // beyond ±100 are not clamped here.
    const double value = x < 1 ? 0.5 - minimum * x : maximum * x + 0.5;
    return int(std::trunc(value));
}

double ClipSettingsDialog::valueToSpeed(int value)
{
    const int minimum = -100, maximum = 100;
    // Both branches equal 10 to the power value/100, so the slider range -100 to 100 covers speeds
    // 0.1 to 10; value 30 gives about 1.995.
    return value < 0 ? std::pow(10.0, -double(value) / minimum) : std::pow(10.0, double(value) / maximum);
}

QString ClipSettingsDialog::speedText(int value)
{
    // Two decimals, so value 30 reads X 2.00.
    return QCoreApplication::translate("ClipSettingsDialog", "X %1").arg(valueToSpeed(value), 0, 'f', 2);
}

QList<const Story::Part*> ClipSettingsDialog::clips() const
{
    QList<const Story::Part*> out;
    // The clips are the records this view currently observes, not the list passed to the
    // constructor.
    for (const auto& entry : Message::View<Story::Part>::knownRecords())
        out.append(entry.first);
    return out;
}

const Story::Object* ClipSettingsDialog::transactionStory() const
{
    return story;
}

void ClipSettingsDialog::publishTransaction(int kind)
{
    // Without clips there is no story to collect changes for.
    if (const Story::Object* s = transactionStory())
        State::View<Story::Object>::publish(State::Transaction<Story::Object>(s, kind), Message::commandLevel);
}

int ClipSettingsDialog::exec()
{
    // Kind 0 is published before the modal loop starts, so edits applied while the dialog is open
    // fall into this transaction.
    publishTransaction(0);
    return QDialog::exec();
}

void ClipSettingsDialog::accept()
{
    // Edits made in the last moments before OK belong to the commit.
    if (!changedControls.isEmpty())
        applySettings();
    // Kind 1 follows the final apply, so those last writes are inside the commit. A scheduled
    // apply that arrives later finds changedControls empty and writes nothing.
    publishTransaction(1);
    QDialog::accept();
}

void ClipSettingsDialog::reject()
{
    // Discarding the recorded edits first turns any still scheduled apply into a no-op, so nothing
    // is written after kind 2.
    changedControls.clear();
    publishTransaction(2);
    QDialog::reject();
}

void ClipSettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Minimum and maximum are both set to the current size on every show, so the user cannot
    // resize the dialog.
    setMinimumSize(size());
    setMaximumSize(size());
}

void ClipSettingsDialog::updateView()
{
    bool hasAudio = false, hasImage = false, hasVideo = false;
    QSet<long long> durations;
    QSet<int> speeds;
    QSet<int> volumes;
    // Each flag collects 1 if some clip has the correction on and 2 if some clip has it off. 3
    // means mixed, and 0 means no clip with a file was seen.
    int magic = 0, contrast = 0, saturation = 0, whiteBalance = 0;
    for (const Story::Part* part : clips()) {
        const Media::File* file = part->file;
        if (!file)
            continue;
        const bool audio = !file->audioTracks.empty();
        hasAudio = hasAudio || audio;
        // The sets are filled per video track: picture tracks add a duration and other tracks add
        // a speed value. A file with both kinds counts as both picture and video.
        for (const Media::File::Track::Video* track : file->videoTracks) {
            if (track->isImage) {
                hasImage = true;
                durations.insert(part->duration);
            } else {
                hasVideo = true;
                speeds.insert(speedToValue(clipSpeed(part)));
            }
        }
        if (audio)
            volumes.insert(part->volume);
        magic |= part->magicEnhance ? 1 : 2;
        contrast |= part->autoContrast ? 1 : 2;
        saturation |= part->autoSaturation ? 1 : 2;
        whiteBalance |= part->autoWhiteBalance ? 1 : 2;
    }

    ui->volumeValueFrame->setVisible(hasAudio);
    ui->labelVolume->setVisible(hasAudio);
    // Exactly one distinct value is shown as it is. None or several show 100 with the undefined
    // style.
    if (volumes.size() == 1) {
        ui->volume->setValue(*volumes.begin());
        ui->volumeSpinBox->setValue(*volumes.begin());
    } else {
        ui->volume->setValue(100);
        ui->volumeSpinBox->setValue(100);
        markUndefined({ui->volume, ui->volumeSpinBox});
    }

    ui->speedFrame->setVisible(hasVideo);
    if (speeds.size() == 1) {
        ui->speedSlider->setValue(*speeds.begin());
    } else {
        ui->speedSlider->setValue(0);
        markUndefined({ui->speedSlider});
    }
    ui->speedSlider->setToolTip(speedText(ui->speedSlider->value()));

    ui->durationValueFrame->setVisible(hasImage);
    ui->labelDuration->setVisible(hasImage);
    // Without exactly one duration, the time edit keeps whatever it showed before.
    if (durations.size() == 1)
        ui->duration->setTime(Format::msToQTime(*durations.begin()));

    ui->basicSettingsFrame->setVisible(hasAudio || hasImage);
    ui->autoParameters->setVisible(true);
    ui->title->setVisible(true);

    const QList<QPair<QCheckBox*, int>> boxes{{ui->magicEnhanceCheckBox, magic}, {ui->autoContrastCheckBox, contrast},
        {ui->autoSaturationCheckBox, saturation}, {ui->autoWhiteBalanceCheckBox, whiteBalance}};
    for (const auto& box : boxes) {
        if (!box.second)
            continue;
        const bool mixed = box.second == 3;
        box.first->setTristate(mixed);
        // Only a mixed flag makes the box tristate and partly checked; for example, on, off, on
        // across three clips gives 3.
        box.first->setCheckState(mixed ? Qt::PartiallyChecked : box.second == 1 ? Qt::Checked : Qt::Unchecked);
    }
    // The setValue and setTime calls above emit signals that reach the edit slots. Clearing here
    // drops those recordings, so the apply they scheduled changes nothing.
    changedControls.clear();
}

void ClipSettingsDialog::recordEdit(QWidget* control)
{
    changedControls.insert(control);
    // Nothing is written here. The posted User event goes to applyScheduler, which later calls
    // applySettings for all the controls recorded by then.
    QCoreApplication::postEvent(&applyScheduler, new QEvent(QEvent::User));
}

void ClipSettingsDialog::setVolume(int)
{
    // applySettings tests the slider but reads the spin box. The spin box may still hold the old
    // value at this point, because setVolume is connected before the slider-to-spin-box link, but
    // it has caught up by the time the scheduled apply runs.
    changedControls.insert(ui->volumeSpinBox);
    recordEdit(ui->volume);
}

void ClipSettingsDialog::toggled(QWidget* box)
{
    // Once the user clicks a mixed box it stops being tristate, so from then on it is only checked
    // or unchecked.
    static_cast<QCheckBox*>(box)->setTristate(false);
    recordEdit(box);
}

void ClipSettingsDialog::toggleMagicEnhance(bool)
{
    toggled(ui->magicEnhanceCheckBox);
}

void ClipSettingsDialog::toggleAutoContrast(bool)
{
    toggled(ui->autoContrastCheckBox);
}

void ClipSettingsDialog::toggleAutoSaturation(bool)
{
    toggled(ui->autoSaturationCheckBox);
}

void ClipSettingsDialog::toggleAutoWhiteBalance(bool)
{
    toggled(ui->autoWhiteBalanceCheckBox);
}

void ClipSettingsDialog::setDuration(QTime time)
{
    if (!time.isValid() || time < shortestDuration) {
        // Signals are blocked while the 10 ms floor is written back, so this slot is not entered
        // again; the previous blocking state is then restored.
        const bool blocked = ui->duration->blockSignals(true);
        ui->duration->setTime(shortestDuration);
        ui->duration->blockSignals(blocked);
    }
    recordEdit(ui->duration);
}

void ClipSettingsDialog::setSpeed(int)
{
    recordEdit(ui->speedSlider);
}

void ClipSettingsDialog::applySettings()
{
    const auto edited = [this](QWidget* w) { return changedControls.contains(w); };
    const QList<QPair<QCheckBox*, bool Story::Part::*>> boxes{{ui->magicEnhanceCheckBox, &Story::Part::magicEnhance},
        {ui->autoContrastCheckBox, &Story::Part::autoContrast},
        {ui->autoSaturationCheckBox, &Story::Part::autoSaturation},
        {ui->autoWhiteBalanceCheckBox, &Story::Part::autoWhiteBalance}};
    bool anyBox = false;
    // One edited check box is enough to make every clip with a video track qualify.
    for (const auto& box : boxes)
        anyBox = anyBox || edited(box.first);

    for (const Story::Part* part : clips()) {
        const Media::File* file = part->file;
        if (!file)
            continue;
        const bool V = !file->videoTracks.empty();
        const bool A = !file->audioTracks.empty();
        // Only the first video track decides whether the clip counts as a picture.
        const bool P = V && file->videoTracks.front()->isImage;
        const bool durationApplies = P && !A && edited(ui->duration);
        const bool speedApplies = V && !P && edited(ui->speedSlider);
        // Once a clip qualifies, the volume and every edited box are written to it without its
        // tracks being checked again.
        const bool change = (V && (durationApplies || anyBox || speedApplies)) || (A && edited(ui->volume));
        if (!change)
            continue;
        auto chain = Message::View<Story::Part>::change(part);
        if (edited(ui->volume))
            chain->volume = ui->volumeSpinBox->value();
        for (const auto& box : boxes)
            if (edited(box.first))
                (*chain).*(box.second) = box.first->checkState() == Qt::Checked;
        if (durationApplies)
            chain->duration = QTime(0, 0).msecsTo(ui->duration->time());
        if (speedApplies) {
            const double s = valueToSpeed(ui->speedSlider->value());
            // The new story duration is the file length divided by the speed, cut toward zero:
            // 6000 ms of file at value 30 gives 3007 ms. A clip without a file range gets 0.
            chain->duration = (long long)(double(length(part->fileRange)) / s);
            const QString text = speedText(ui->speedSlider->value());
            ui->speedSlider->setToolTip(text);
            if (ui->speedSlider->isVisible())
                QToolTip::showText(QCursor::pos(), text, ui->speedSlider, ui->speedSlider->rect());
        }
    }
    changedControls.clear();
}

void ClipSettingsDialog::buttonClicked(QAbstractButton* button)
{
    // OK and Cancel also emit clicked; they are handled through accepted and rejected instead.
    if (button != ui->buttonBox->button(QDialogButtonBox::RestoreDefaults))
        return;
    // Defaults go to every observed clip whatever its tracks, written at once without recording
    // controls or waiting for the scheduler.
    for (const Story::Part* part : clips()) {
        auto chain = Message::View<Story::Part>::change(part);
        chain->volume = 100;
        chain->magicEnhance = false;
        chain->autoContrast = false;
        chain->autoSaturation = false;
        chain->autoWhiteBalance = false;
        // A clip without a file range keeps its duration.
        if (part->fileRange)
            chain->duration = length(part->fileRange);
    }
    // The redraw also clears changedControls, which drops the edits that setting the new control
    // values records.
    updateView();
}

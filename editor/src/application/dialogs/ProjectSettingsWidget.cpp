/*
 * Shows a story's project settings in combo boxes and two size fields, and writes them back in
 * apply. fillSettings builds four lists of (shown text, value) pairs whose order matches the combo
 * items, so a combo index is also a list index. The select methods map a value to an index, and
 * apply maps indexes back to values. Sizes pass through the fields' validators, which clamp them
 * and make them even. The keep-ratio reference in ratioWidth and ratioHeight lets an edit of one
 * side scale the other.
 */
#include "application/dialogs/ProjectSettingsWidget.h"

#include "application/dialogs/ProjectSettingsWidgetForm.h"

#include <QCursor>
#include <QEvent>
#include <QIntValidator>
#include <QToolTip>

#include <boost/rational.hpp>

namespace {

// Clamps to the range and rounds down to an even number.
class Validator : public QIntValidator
{
public:
    Validator(int bottom, int top, QObject* parent)
        : QIntValidator(bottom, top, parent)
    {
    }

    // QLineEdit calls this on input the validator does not accept, and fixedWidth and fixedHeight
    // call it directly. For the width range 160 to 1920: 1001 becomes 1000, 2001 becomes 1920, and
    // text that is not a number counts as 0 and becomes 160.
    void fixup(QString& text) const override
    {
        bool ok = false;
        int v = text.toInt(&ok, 10);
        if (!ok)
            v = 0;
        v = qMin(top(), qMax(bottom(), v));
        // Clearing the lowest bit rounds down to even; both ranges used here have even ends, so
        // the result stays in range.
        v &= ~1;
        text = QString::number(v);
    }
};

QString tr(const char* text)
{
    return QCoreApplication::translate("ProjectSettingsWidget", text);
}

// boost::rational reduces the fraction when it is built, so 1280 by 720 reads 1280x720 (16:9) and
// 1920 by 1440 reads 1920x1440 (4:3).
QString sizeText(int width, int height)
{
    const boost::rational<long long> aspect(width, height);
    return QString("%1x%2 (%3)")
        .arg(width)
        .arg(height)
        .arg(QString("%1:%2").arg(aspect.numerator()).arg(aspect.denominator()));
}

// Returns the index of the first entry whose value equals value, or -1 when none does.
template <class V>
int indexOf(const QList<QPair<QString, V>>& list, const V& value)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].second == value)
            return i;
    return -1;
}

} // namespace

ProjectSettingsWidget::ProjectSettingsWidget(QWidget* parent)
    : Message::Details::Agent("ProjectSettingsWidget")
    , QWidget(parent)
    , Story::View(Story::View::followParts | Story::View::followAudioParts)
    , ui(new Ui_ProjectSettingsWidget)
{
    ui->setupUi(this);
    // The validators are parented to the widget, so Qt deletes them with it.
    ui->width->setValidator(new Validator(160, 1920, this));
    ui->height->setValidator(new Validator(128, 1440, this));
    // The form starts the keep-ratio button checked, so this replaces the form's tooltip with the
    // wording for the checked state.
    updateKeepAspectRatioTooltip();
    fillSettings();
}

ProjectSettingsWidget::~ProjectSettingsWidget()
{
    // The form struct is not a QObject, so it is deleted here; its widgets go with this widget as
    // children.
    delete ui;
}

void ProjectSettingsWidget::fillSettings()
{
    // A size not among these presets is shown under Custom, the last entry.
    const QList<QPair<int, int>> sizes{{320, 240}, {640, 480}, {1280, 720}, {1280, 960}, {1920, 1080}, {1920, 1440}};
    for (const QPair<int, int>& size : sizes)
        resolutions.append(qMakePair(sizeText(size.first, size.second), size));
    resolutions.append(qMakePair(tr("Custom"), qMakePair(-1, -1)));

    resizeModes.append(qMakePair(tr("Letterbox"), Media::Video::letterbox));
    resizeModes.append(qMakePair(tr("Stretch"), Media::Video::stretch));
    resizeModes.append(qMakePair(tr("Crop"), Media::Video::crop));

    for (int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
        sampleRates.append(qMakePair(QString::number(rate), rate));

    channelLayouts.append(qMakePair(tr("Mono"), Zolvex::Conf::CHANNEL_LAYOUT_MONO));
    channelLayouts.append(qMakePair(tr("Stereo"), Zolvex::Conf::CHANNEL_LAYOUT_STEREO));

    // Inserting at count() appends, so each combo keeps the order of its list. The first insert
    // into geometry makes index 0 current and signals displayResolution, which returns because no
    // story is set yet.
    for (const auto& entry : resolutions)
        ui->geometry->insertItem(ui->geometry->count(), entry.first);
    for (const auto& entry : resizeModes)
        ui->resizeMethod->insertItem(ui->resizeMethod->count(), entry.first);
    for (const auto& entry : sampleRates)
        ui->sampleRate->insertItem(ui->sampleRate->count(), entry.first);
    for (const auto& entry : channelLayouts)
        ui->channels->insertItem(ui->channels->count(), entry.first);
    // Custom is last, so with six presets customIndex is 6.
    customIndex = resolutions.size() - 1;
}

void ProjectSettingsWidget::setStory(const Story::Object* newStory)
{
    story = newStory;
    // Observation starts before displaySettings, which shows nothing for a story that
    // storyIsObserved does not report.
    storyObserve(newStory);
    videoObserve(newStory);
    audioObserve(newStory);
    displaySettings();
}

void ProjectSettingsWidget::displaySettings()
{
    if (!story || !storyIsObserved(story))
        return;
    // The story's size becomes the keep-ratio reference even while the button is checked, where
    // selectResolution itself would leave the reference alone.
    ratioWidth = story->width;
    ratioHeight = story->height;
    selectResolution(story->width, story->height);
    selectResizeMode(story->resizeMode);
    selectSampleRate(story->sampleRate);
    selectChannleLayout(story->channelLayout);
}

void ProjectSettingsWidget::setSettings(QPair<int, int> size, Media::Video::ResizeMode mode, int rate,
                                        Zolvex::Conf::ChannelLayout layout)
{
    ratioWidth = size.first;
    ratioHeight = size.second;
    selectResolution(size.first, size.second);
    selectResizeMode(mode);
    selectSampleRate(rate);
    selectChannleLayout(layout);
    apply();
}

// Runs the width field's own validator fixup, so 99 becomes 160 and 1921 becomes 1920, the same as
// typed text would.
int ProjectSettingsWidget::fixedWidth(int value) const
{
    QString text = QString::number(value);
    ui->width->validator()->fixup(text);
    return text.toInt();
}

int ProjectSettingsWidget::fixedHeight(int value) const
{
    QString text = QString::number(value);
    ui->height->validator()->fixup(text);
    return text.toInt();
}

void ProjectSettingsWidget::selectResolution(int width, int height)
{
    const int w = fixedWidth(width);
    const int h = fixedHeight(height);
    // The lookup uses the fixed size, so 1281 by 721 becomes 1280 by 720 and selects that preset;
    // any size not in the list selects Custom.
    int index = indexOf(resolutions, qMakePair(w, h));
    if (index < 0)
        index = customIndex;
    // A change of index signals displayResolution; for a preset, that calls back here with the
    // same size, and the inner setCurrentIndex finds the index unchanged, so there is no further
    // signal.
    ui->geometry->setCurrentIndex(index);
    ui->width->setText(QString::number(w));
    ui->height->setText(QString::number(h));
    // With keep-ratio off, the reference follows every size shown, so turning it on keeps the
    // proportion last shown; with it on, the reference stays put and edits scale against it.
    if (!ui->keepRatioButton->isChecked()) {
        ratioWidth = w;
        ratioHeight = h;
    }
    emit geometryChanged(qMakePair(w, h));
}

void ProjectSettingsWidget::displayResolution(int index)
{
    // Custom leaves the fields free for typing, and without a story nothing is shown; an index
    // outside the list, such as -1, is ignored.
    if (index < 0 || index >= resolutions.size() || !story || index == customIndex)
        return;
    const QPair<int, int> size = resolutions[index].second;
    // Picking a preset makes it the reference, so later edits keep its proportion.
    ratioWidth = size.first;
    ratioHeight = size.second;
    selectResolution(size.first, size.second);
}

int ProjectSettingsWidget::scaled(int value, int numerator, int denominator, int fallback) const
{
    // A zero reference, as before any story or size has set one, returns fallback, the other side
    // as it stands in its field.
    if (numerator <= 0 || denominator <= 0)
        return fallback;
    // Rounds half up: value 800 with numerator 480 and denominator 640 gives 800 × 0.75 + 0.5 =
    // 600.5, so 600.
    return int(value * (double(numerator) / double(denominator)) + 0.5);
}

void ProjectSettingsWidget::widthEdited()
{
    const int w = ui->width->text().toInt();
    int h = ui->height->text().toInt();
    // With reference 640 by 480 and a typed width of 800, the height becomes 600; selectResolution
    // then clamps both sides.
    if (ui->keepRatioButton->isChecked())
        h = scaled(w, ratioHeight, ratioWidth, h);
    selectResolution(w & ~1, h & ~1);
}

void ProjectSettingsWidget::heightEdited()
{
    int w = ui->width->text().toInt();
    const int h = ui->height->text().toInt();
    // With reference 1280 by 720 and a typed height of 500, the width is 500 × 1280 / 720 + 0.5,
    // about 889.4, so 889, made even as 888.
    if (ui->keepRatioButton->isChecked())
        w = scaled(h, ratioWidth, ratioHeight, w);
    selectResolution(w & ~1, h & ~1);
}

void ProjectSettingsWidget::selectResizeMode(Media::Video::ResizeMode mode)
{
    // A mode the list lacks falls to index 0, Letterbox.
    ui->resizeMethod->setCurrentIndex(qMax(0, indexOf(resizeModes, mode)));
}

void ProjectSettingsWidget::selectSampleRate(int rate)
{
    int index = indexOf(sampleRates, rate);
    // A rate of zero or less that the list lacks is not inserted; index stays -1, so the first
    // entry, 8000, is selected.
    if (index < 0 && rate > 0) {
        // A rate the list lacks (from a project or the last used settings)
        // is offered as it is, in its place by value, rather than replaced.
        index = 0;
        // Stops at the first larger rate: 37800 stops before 44100 at index 7. The list and the
        // combo take the same index, so they stay aligned.
        while (index < sampleRates.size() && sampleRates[index].second < rate)
            ++index;
        sampleRates.insert(index, qMakePair(QString::number(rate), rate));
        ui->sampleRate->insertItem(index, QString::number(rate));
    }
    ui->sampleRate->setCurrentIndex(qMax(0, index));
}

void ProjectSettingsWidget::selectChannleLayout(Zolvex::Conf::ChannelLayout layout)
{
    ui->channels->setCurrentIndex(qMax(0, indexOf(channelLayouts, layout)));
}

void ProjectSettingsWidget::apply()
{
    typedef Message::View<Media::Video> VideoRecords;
    typedef Message::View<Media::Audio> AudioRecords;

    // The target is the story while it is observed; otherwise it is the first of the known video
    // records, and the same for audio below.
    const Media::Video* videoTarget = story && storyIsObserved(story) ? story : nullptr;
    if (!videoTarget && !VideoRecords::knownRecords().empty())
        videoTarget = VideoRecords::knownRecords().begin()->first;
    const Media::Audio* audioTarget = story && storyIsObserved(story) ? story : nullptr;
    if (!audioTarget && !AudioRecords::knownRecords().empty())
        audioTarget = AudioRecords::knownRecords().begin()->first;

    // Declared video first, so the audio chain ends (and sends) first.
    VideoRecords::SetterChain video =
        videoTarget ? VideoRecords::change(videoTarget) : VideoRecords::SetterChain(this, nullptr, false);
    AudioRecords::SetterChain audio =
        audioTarget ? AudioRecords::change(audioTarget) : AudioRecords::SetterChain(this, nullptr, false);

    // A value still being typed counts.
    if (ui->width->hasFocus())
        widthEdited();
    else if (ui->height->hasFocus())
        heightEdited();

    // Read back from the fields after any pending edit has run, and fixed again, so the size sent
    // is in range and even.
    video->width = fixedWidth(ui->width->text().toInt());
    video->height = fixedHeight(ui->height->text().toInt());
    const int mode = ui->resizeMethod->currentIndex();
    // An index of -1, as from an empty combo, assigns no resize mode; the sample rate and channel
    // layout are guarded the same way.
    if (mode >= 0 && mode < resizeModes.size())
        video->resizeMode = resizeModes[mode].second;
    const int rate = ui->sampleRate->currentIndex();
    if (rate >= 0 && rate < sampleRates.size())
        audio->sampleRate = sampleRates[rate].second;
    const int layout = ui->channels->currentIndex();
    if (layout >= 0 && layout < channelLayouts.size())
        audio->channelLayout = channelLayouts[layout].second;
}

void ProjectSettingsWidget::updateKeepAspectRatioTooltip()
{
    // The tooltip names what a click will do: while checked, a click switches to custom values.
    ui->keepRatioButton->setToolTip(ui->keepRatioButton->isChecked() ? tr("Set custom values")
                                                                     : tr("Scale proportionally"));
}

void ProjectSettingsWidget::showResizeTooltip()
{
    const QString text = QStringList{
        tr("Stretch - the original video frame is stretched (or condensed) to the specified frame size."),
        tr("Letter Box - the original video frame is placed within the output frame."),
        tr("Crop - the original video frame is placed within the output frame. Parts of the input frame that go "
           "beyond the output frame size are cut off.")}
                             .join("\n");
    // Shown at the cursor and tied to the help button.
    QToolTip::showText(QCursor::pos(), text, ui->resizeHelp);
}

void ProjectSettingsWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi resets the keep-ratio tooltip to the unchecked wording, so it is
        // recomputed from the button's state right after.
        ui->retranslateUi(this);
        updateKeepAspectRatioTooltip();
    }
    QWidget::changeEvent(event);
}

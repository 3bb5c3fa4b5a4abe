/*
 * Connects the new-project form to a ProjectSettingsWidget. The preset buttons write a fixed
 * format into that widget, and the widget's geometryChanged signal checks the matching preset
 * button. accept applies the widget's settings to the story and stores them as the last used. The
 * dialog height switches between two fixed values as the advanced frame folds in and out.
 */
#include "application/dialogs/NewProjectDialog.h"

#include "application/Settings/Settings.h"
#include "application/dialogs/NewProjectDialogForm.h"
#include "application/dialogs/ProjectSettingsWidget.h"
#include "application/util/Filesystem.h"
#include "application/dialogs/ModalRun.h"
#include "application/util/Workaround.h"

#include <QEvent>
#include <QFileInfo>

#include <boost/rational.hpp>

namespace {

// Fixed dialog heights in pixels, with the advanced frame hidden and shown; the form pins the
// width.
const int foldedHeight = 220;
const int unfoldedHeight = 420;

} // namespace

NewProjectDialog::NewProjectDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_NewProjectDialog)
    , settingsWidget(new ProjectSettingsWidget(this))
{
    ui->setupUi(this);
    Workaround::Ui::apply(this);
    // The frame's layout is the margin-free one that setupUi creates, so the widget can only be
    // added after setupUi.
    ui->settingsFrame->layout()->addWidget(settingsWidget);
    ui->settingsFrame->hide();
    connect(settingsWidget, &ProjectSettingsWidget::geometryChanged, this, &NewProjectDialog::selectRatio);
    // The frame was just hidden, so the dialog starts at foldedHeight.
    setFixedHeight(ui->settingsFrame->isVisibleTo(this) ? unfoldedHeight : foldedHeight);
}

NewProjectDialog::~NewProjectDialog()
{
    delete ui;
}

void NewProjectDialog::setStory(const Story::Object* story)
{
    settingsWidget->setStory(story);
    // click() also emits clicked, so selectWideScreen writes 1280x720 into the settings widget for
    // the new story.
    ui->wideScreenButton->click();
}

bool NewProjectDialog::isDontShowAgainChecked() const
{
    return ui->dontShowCheckBox->isChecked();
}

void NewProjectDialog::loadLastUsed()
{
    // The resize mode and channel layout are stored as ints by accept and are cast back to their
    // enums here.
    settingsWidget->setSettings(qMakePair(Settings::lastUsedVideoWidth(), Settings::lastUsedVideoHeight()),
                                static_cast<Media::Video::ResizeMode>(Settings::lastUsedVideoResize()),
                                Settings::lastUsedAudioSampleRate(),
                                static_cast<Zolvex::Conf::ChannelLayout>(Settings::lastUsedAudioChLayout()));
}

void NewProjectDialog::rescale()
{
    // Runs when showAdvancedButton is clicked, after its toggled signal has already shown or
    // hidden the frame. isVisibleTo reads the frame's state relative to the dialog, even before
    // the dialog itself is shown.
    setFixedHeight(ui->settingsFrame->isVisibleTo(this) ? unfoldedHeight : foldedHeight);
}

void NewProjectDialog::selectWideScreen()
{
    settingsWidget->setSettings(qMakePair(1280, 720), Media::Video::letterbox, 44100,
                                Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
}

void NewProjectDialog::selectStdScreen()
{
    settingsWidget->setSettings(qMakePair(1280, 960), Media::Video::letterbox, 44100,
                                Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
}

void NewProjectDialog::selectRatio(QPair<int, int> size)
{
    bool wide = false;
    bool standard = false;
    // A zero or negative side leaves both buttons unchecked and keeps a zero denominator out of
    // the rational.
    if (size.first > 0 && size.second > 0) {
        // boost::rational reduces the fraction: 1920x1080 becomes 16/9 and checks wide, 1024x768
        // becomes 4/3 and checks standard, and 1000x1000 checks neither.
        const boost::rational<long long> ratio(size.first, size.second);
        wide = ratio == boost::rational<long long>(16, 9);
        standard = !wide && ratio == boost::rational<long long>(4, 3);
    }
    ui->wideScreenButton->setChecked(wide);
    ui->stdScreenButton->setChecked(standard);
}

void NewProjectDialog::openProject()
{
    const QStringList recent = Filesystem::recentProjects();
    // The open dialog starts in the folder of the most recent project, or with an empty folder
    // when there is none.
    const QString folder = recent.isEmpty() ? QString() : QFileInfo(recent.first()).absolutePath();
    selectedPath = Filesystem::openProject(folder);
    // An empty path means nothing was chosen and the dialog stays open. QDialog::accept skips this
    // class's accept, so opening a project neither applies nor stores the settings.
    if (!selectedPath.isEmpty())
        QDialog::accept();
}

void NewProjectDialog::accept()
{
    settingsWidget->apply();
    // With no observed story nothing is stored, but the dialog still closes.
    if (const Story::Object* story = settingsWidget->observedStory()) {
        Settings::setLastUsedVideoWidth(story->width);
        Settings::setLastUsedVideoHeight(story->height);
        Settings::setLastUsedVideoResize(int(story->resizeMode));
        Settings::setLastUsedAudioSampleRate(story->sampleRate);
        Settings::setLastUsedAudioChLayout(int(story->channelLayout));
    }
    QDialog::accept();
}

void NewProjectDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

int NewProjectDialog::exec()
{
    return Dialogs::runModal(*this, [this]() { return QDialog::exec(); });
}

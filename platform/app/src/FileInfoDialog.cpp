/*
 * Builds a dialog that shows a file name above three form groups, File, Video and Audio, each
 * hidden until one of its setters fills a row. Every setter goes through setRow, which finds or
 * creates a selectable label named after the row inside its group. Setting a row again therefore
 * replaces its text rather than adding another row. value reads a row back by group and row name.
 */
#include <Zolvex/Gui/FileInfoDialog.h>
#include <Zolvex/Util/Utils.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace Zolvex {
namespace Gui {

namespace {

QString durationText(const QTime& t)
{
    return t.toString(t.hour() > 0 ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("mm:ss.zzz"));
}

} // namespace

FileInfoDialog::FileInfoDialog(const QString& fileName, QWidget* parent, bool withCloseButton)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FileInfoDialog"));
    setWindowTitle(tr("Information: %1").arg(fileName));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(fileName, this);
    name->setObjectName(QStringLiteral("fileName"));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(name);

    general = new QGroupBox(tr("File"), this);
    video = new QGroupBox(tr("Video"), this);
    audio = new QGroupBox(tr("Audio"), this);
    // These object names are the section names that value searches for.
    general->setObjectName(QStringLiteral("File"));
    video->setObjectName(QStringLiteral("Video"));
    audio->setObjectName(QStringLiteral("Audio"));
    generalForm = new QFormLayout(general);
    videoForm = new QFormLayout(video);
    audioForm = new QFormLayout(audio);
    // Hidden until setRow shows them, so groups with no data never appear.
    for (QGroupBox* box : {general, video, audio}) {
        box->hide();
        layout->addWidget(box);
    }
    // The Close button rejects the dialog.
    if (withCloseButton) {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }
}

void FileInfoDialog::setRow(QGroupBox* box, QFormLayout* form, const QString& row, const QString& text)
{
    // The row name does two jobs. It is the label's object name, looked up within this group only,
    // so Video and Audio can each have their own Codec and Duration rows. It is also the
    // untranslated caption passed through tr.
    QLabel* label = box->findChild<QLabel*>(row);
    if (!label) {
        label = new QLabel(box);
        label->setObjectName(row);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(tr(row.toUtf8().constData()) + QLatin1Char(':'), label);
    }
    label->setText(text);
    box->show();
}

// section is a group's object name and row the untranslated row name, as in value("Video", "Frame
// size"); the result is an empty string when either is absent.
QString FileInfoDialog::value(const QString& section, const QString& row) const
{
    const QGroupBox* box = findChild<QGroupBox*>(section);
    const QLabel* label = box ? box->findChild<QLabel*>(row) : nullptr;
    return label ? label->text() : QString();
}

void FileInfoDialog::setFileFormatName(const QString& name) { setRow(general, generalForm, "Format", name); }

void FileInfoDialog::setVideoCodecName(const QString& name) { setRow(video, videoForm, "Codec", name); }
void FileInfoDialog::setVideoGeometry(const QSize& size)
{
    // A size of 1920 by 1080 reads 1920x1080.
    setRow(video, videoForm, "Frame size", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
}
void FileInfoDialog::setVideoAspectRatio(const QSize& aspect)
{
    setRow(video, videoForm, "Aspect ratio", QStringLiteral("%1:%2").arg(aspect.width()).arg(aspect.height()));
}
void FileInfoDialog::setVideoDuration(const QTime& duration)
{
    setRow(video, videoForm, "Duration", durationText(duration));
}
void FileInfoDialog::setVideoFrameRate(double framesPerSecond)
{
    // Shows up to five significant digits with trailing zeros dropped: 29.97002997 shows as 29.97
    // fps, and 25 as 25 fps.
    setRow(video, videoForm, "Frame rate", tr("%1 fps").arg(framesPerSecond, 0, 'g', 5));
}
void FileInfoDialog::setVideoBitRate(int bitsPerSecond)
{
    setRow(video, videoForm, "Bit rate", Util::FormatBitrate(bitsPerSecond));
}

void FileInfoDialog::setAudioCodecName(const QString& name) { setRow(audio, audioForm, "Codec", name); }
void FileInfoDialog::setAudioChannelCount(int channels)
{
    setRow(audio, audioForm, "Channels", QString::number(channels));
}
void FileInfoDialog::setAudioDuration(const QTime& duration)
{
    setRow(audio, audioForm, "Duration", durationText(duration));
}
void FileInfoDialog::setAudioSampleRate(int hertz)
{
    setRow(audio, audioForm, "Sample rate", Util::FormatSampleRate(hertz));
}
void FileInfoDialog::setAudioBitRate(int bitsPerSecond)
{
    setRow(audio, audioForm, "Bit rate", Util::FormatBitrate(bitsPerSecond));
}

} // namespace Gui
} // namespace Zolvex

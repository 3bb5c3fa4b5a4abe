// A window with a media file's properties: its container, then the values of
// one video and one audio track. Only the values that were set are shown.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <QTime>

class QFormLayout;
class QGroupBox;
class QLabel;

namespace Zolvex {
namespace Gui {

class FileInfoDialog : public QDialog
{
    Q_OBJECT
public:
    // withCloseButton: a Close button under the values (otherwise the
    // window's own close is the only way out).
    FileInfoDialog(const QString& fileName, QWidget* parent = nullptr, bool withCloseButton = true);

    void setFileFormatName(const QString& name);

    void setVideoCodecName(const QString& name);
    void setVideoGeometry(const QSize& size);
    void setVideoAspectRatio(const QSize& aspect);
    void setVideoDuration(const QTime& duration);
    void setVideoFrameRate(double framesPerSecond);
    void setVideoBitRate(int bitsPerSecond);

    void setAudioCodecName(const QString& name);
    void setAudioChannelCount(int channels);
    void setAudioDuration(const QTime& duration);
    void setAudioSampleRate(int hertz);
    void setAudioBitRate(int bitsPerSecond);

    // The shown text of a value by its row name ("Codec" in "Video"...),
    // empty when the value was not set.
    QString value(const QString& section, const QString& row) const;

private:
    void setRow(QGroupBox* box, QFormLayout* form, const QString& row, const QString& text);

    QGroupBox* general;
    QGroupBox* video;
    QGroupBox* audio;
    QFormLayout* generalForm;
    QFormLayout* videoForm;
    QFormLayout* audioForm;
};

} // namespace Gui
} // namespace Zolvex

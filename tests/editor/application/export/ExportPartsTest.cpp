// The export's non-visual parts: error texts, the destination folder and
// its history, and the preset choice.
#include "ExportSupport.h"

#include "Media/Format.h"
#include "application/Settings/Settings.h"
#include "application/Application/CustomizationManagerEditor.h"
#include "application/export/DestinationProvider.h"
#include "application/export/TranscodingErrors.h"
#include "application/util/RecentLists.h"

#include <Zolvex/Conf/FormatCodec>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <boost/make_shared.hpp>

namespace {

using Zolvex::Proc::ProcessingError;

// Adds customize, which writes DorunCustom.ini to the test folder and installs a manager loaded
// from it. Texts that depend on those settings can then be checked.
class ExportPartsTest : public ExportTest::Fixture
{
protected:
    void customize(const QByteArray& content)
    {
        QFile file(dir.filePath("DorunCustom.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The manager reads the file just written from the test folder, and InitSettings loads it
        // before the app gets the manager.
        auto manager = boost::make_shared<CustomizationManagerEditor>(Zolvex::ioPath(dir.path().toStdString()));
        manager->InitSettings();
        app->SetCustomizationManager(manager);
    }
};

TEST_F(ExportPartsTest, ErrorTextsByCode)
{
    // With a support address set, unknown and system-reported errors end with a contact link built
    // from that address.
    customize("SUPPORT_MAIL=mailto:X\n");
    const QString support = "<br>You can contact support for help at <a href='mailto:X'>X</a>";
    // Each row gives an error code, a codec and a system description, and the text expected for
    // them; an empty text means that code yields no message.
    const struct
    {
        int code;
        std::string codec;
        std::string description;
        QString text;
    } table[] = {
        {0, "", "", ""},
        {26, "", "", ""},
        {36, "", "", ""},
        {-4, "", "", ""},
        {10, "aac", "", ""},
        {25, "", "", "Can not create output file"},
        {3, "", "Invalid preset", "Conversion error. Invalid preset settings."},
        {35, "", "", "An unknown error has occurred while exporting the file." + support},
        {13, "", "", "An unknown error has occurred while exporting the file." + support},
        // The system's reason is told, as text.
        {13, "", "Can't write to the media file: No space left on device",
         "An error has occurred while exporting the file:<br>Can't write to the media file: No space left on device"
             + support},
        {25, "", "Cannot create a file in '/a/<b>/': Not a directory",
         "Can not create output file:<br>Cannot create a file in '/a/&lt;b&gt;/': Not a directory"},
    };
    // The description is HTML-escaped, as the "<b>" row shows, and code 13 turns from "unknown"
    // into a quoted reason once a description is given.
    for (const auto& row : table)
        EXPECT_EQ(row.text, Export::describeTranscodingError(ProcessingError(row.code, row.codec, row.description)))
            << "code " << row.code;
    // The MP3 codec gets its own message, and the absence of "%1" shows its placeholder was
    // filled.
    const QString mp3 = Export::describeTranscodingError(
        ProcessingError(10, Zolvex::Conf::IFormatCodecAudio::CODEC_ID_MP3, ""));
    EXPECT_TRUE(mp3.startsWith("The necessary MP3 codec could not be found.")) << mp3.toStdString();
    EXPECT_FALSE(mp3.contains("%1"));
}

// The editor as shipped has no support address: no message points to one.
TEST_F(ExportPartsTest, WithoutASupportAddressNoMessageNamesOne)
{
    // Only a title is configured, so no support address exists.
    customize("APP_TITLE=Zolvex Dorun\n");
    EXPECT_EQ(QString("An error has occurred while exporting the file:<br>Can't write to the media file: No space "
                      "left on device"),
              Export::describeTranscodingError(
                  ProcessingError(13, "", "Can't write to the media file: No space left on device")));
    EXPECT_EQ(QString("An unknown error has occurred while exporting the file."),
              Export::describeTranscodingError(ProcessingError(35, "", "")));
    // Also checks that the customization file shipped in the source tree sets no support address
    // on any line after the first.
    QFile shipped(QString(ZV_SOURCE_DIR) + "/editor/resources/DorunCustom.ini");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_FALSE(shipped.readAll().contains("\nSUPPORT_MAIL"));
}

TEST_F(ExportPartsTest, HistoryKeepsTheNewestTenWithoutTheDefaultFolder)
{
    const QString root = dir.filePath("out");
    Settings::setExportPath(QDir::cleanPath(root + "/default"));
    QComboBox box;
    box.setEditable(true);
    Export::DestinationProvider provider;
    // Until a combo box is attached the provider reports an empty path.
    EXPECT_EQ(QString(), provider.path());
    provider.setComboBox(&box);
    // The box starts with just the default export folder.
    ASSERT_EQ(1, box.count());
    EXPECT_EQ(Settings::exportPath(), box.currentText());

    // Eleven commits, f0 to f10. The history keeps the newest ten, so f0 drops out, leaving f10 at
    // the front and f1 at the back.
    for (int i = 0; i < 11; ++i) {
        box.setEditText(QDir::cleanPath(root + "/f" + QString::number(i)));
        provider.commit();
    }
    const QStringList history = Filesystem::lastUsedOutputDirectories();
    ASSERT_EQ(10, history.size());
    EXPECT_EQ(QDir::cleanPath(root + "/f10"), history.front());
    EXPECT_EQ(QDir::cleanPath(root + "/f1"), history.back());
    EXPECT_EQ(QDir::cleanPath(root + "/f10"), box.currentText());
    // The box lists the default folder plus the ten history entries, 11 in all.
    EXPECT_EQ(11, box.count());

    // Again a folder already there: moved to the front, no duplicate.
    box.setEditText(QDir::cleanPath(root + "/f5"));
    provider.commit();
    EXPECT_EQ(QDir::cleanPath(root + "/f5"), Filesystem::lastUsedOutputDirectories().front());
    EXPECT_EQ(10, Filesystem::lastUsedOutputDirectories().size());
    EXPECT_EQ(1, Filesystem::lastUsedOutputDirectories().count(QDir::cleanPath(root + "/f5")));

    // The default folder becomes the last target but never history.
    box.setEditText(Settings::exportPath());
    provider.commit();
    EXPECT_FALSE(Filesystem::lastUsedOutputDirectories().contains(Settings::exportPath()));
    EXPECT_EQ(Settings::exportPath(), Settings::lastTarget());
    // Index 0 is the default folder's entry.
    EXPECT_EQ(0, box.currentIndex());
}

// createPath gives an empty string on success and an error text otherwise, and must never remove
// folders it did not create.
TEST_F(ExportPartsTest, CreatePathRemovesOnlyWhatItMade)
{
    QComboBox box;
    box.setEditable(true);
    Export::DestinationProvider provider;
    provider.setComboBox(&box);

    const QString fresh = dir.filePath("a/b/c");
    box.setEditText(fresh);
    EXPECT_EQ(QString(), provider.createPath());
    EXPECT_TRUE(QFileInfo(fresh).isDir());

    // A folder of the user's, read-only and empty: reported, left in place.
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    // When run as root the folder stays writable and this part is skipped.
    if (!QFileInfo(locked).isWritable()) {
        box.setEditText(locked);
        EXPECT_EQ(QString("Can not create file in directory %1: Permission denied").arg(locked), provider.createPath());
        EXPECT_TRUE(QFileInfo(locked).isDir());
        // Below it nothing can be made; what exists stays.
        box.setEditText(locked + "/x/y");
        EXPECT_EQ(QString("Can not create directory %1: Permission denied").arg(locked + "/x/y"),
                  provider.createPath());
        EXPECT_TRUE(QFileInfo(locked).isDir());
        EXPECT_FALSE(QFileInfo::exists(locked + "/x"));
    }
    // Restores write permission so the test folder can be removed afterwards.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A file in the way of the folder.
    QFile blocker(dir.filePath("plain"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    box.setEditText(dir.filePath("plain"));
    // Only that an error is given is checked here, not its wording.
    EXPECT_FALSE(provider.createPath().isEmpty());
    // A folder below that file: the system's reason is told, even to root.
    box.setEditText(dir.filePath("plain/movies"));
    EXPECT_EQ(QString("Can not create directory %1: Not a directory").arg(dir.filePath("plain/movies")),
              provider.createPath());
}

TEST_F(ExportPartsTest, PresetChoiceStartsAtTheFirstGroupAndIsRemembered)
{
    QComboBox box;
    Export::PresetProvider provider;
    ASSERT_FALSE(provider.tags.empty());
    EXPECT_EQ("format:Video", provider.tags.front());
    // Counts presetChanged to show that attaching the box emits once and that an invalid index
    // emits nothing.
    QSignalSpy changes(&provider, SIGNAL(presetChanged()));
    provider.setComboBox(&box);
    EXPECT_EQ(1, changes.count());
    EXPECT_EQ("format:Video", provider.selectedTag);
    EXPECT_EQ("mp4_h264_source", provider.selectedPresetId);
    EXPECT_EQ(QString("Video"), provider.localizeTag("format:Video"));

    // -1, as a combo box sends when it is cleared, is ignored: no signal and no change of preset.
    provider.presetSelected(-1);
    EXPECT_EQ(1, changes.count());
    EXPECT_EQ("mp4_h264_source", provider.selectedPresetId);

    provider.selectTag("format:Audio");
    EXPECT_EQ("audio_mp3", provider.selectedPresetId);
    // In the Audio group index 4 is audio_wav.
    box.setCurrentIndex(4);
    EXPECT_EQ("audio_wav", provider.selectedPresetId);
    provider.commit();
    EXPECT_EQ("format:Audio", Settings::lastUsedPresetGroup());
    EXPECT_EQ("audio_wav", Settings::lastUsedPresetId());
    // Returning to a group shows what was chosen there.
    provider.selectTag("format:Video");
    provider.selectTag("format:Audio");
    EXPECT_EQ(4, box.currentIndex());

    // A new provider reads the saved group and preset and selects them in its own box.
    QComboBox again;
    Export::PresetProvider restored;
    restored.setComboBox(&again);
    EXPECT_EQ("format:Audio", restored.selectedTag);
    EXPECT_EQ("audio_wav", restored.selectedPresetId);
    EXPECT_EQ(4, again.currentIndex());
}

TEST_F(ExportPartsTest, CommitWithoutAChoiceWritesNothing)
{
    // No box was attached, so nothing is selected and commit leaves both settings empty.
    Export::PresetProvider provider;
    provider.commit();
    EXPECT_EQ("", Settings::lastUsedPresetId());
    EXPECT_EQ("", Settings::lastUsedPresetGroup());
}

TEST_F(ExportPartsTest, WhatPresetsMakeOfTheProject)
{
    QComboBox box;
    Export::PresetProvider provider;
    provider.setComboBox(&box);
    Media::Video video;
    video.width = 1000;
    video.height = 500;
    Media::Audio audio;
    audio.sampleRate = 22050;
    audio.channelLayout = Zolvex::Conf::CHANNEL_LAYOUT_MONO;

    // An audio-only preset: no video and a video bitrate of 0. Mono 22050 Hz input becomes stereo
    // at 22050, so the rate comes from the project and the layout from the preset.
    provider.selectedPresetId = "audio_aac";
    EXPECT_FALSE(provider.videoExists(&video));
    EXPECT_TRUE(provider.audioExists(&audio));
    EXPECT_EQ(0, provider.bitrate(&video).second);
    EXPECT_EQ(192000, provider.bitrate(&audio).first);
    const Zolvex::Conf::SampleInfo s = provider.sampleInfo(&audio);
    EXPECT_EQ(22050, s.sampleRate);
    EXPECT_EQ(Zolvex::Conf::CHANNEL_LAYOUT_STEREO, s.layout);
    EXPECT_TRUE(provider.presetHasSAISettings()); // the rate follows the project

    provider.selectedPresetId = "mp4_h264_720p";
    EXPECT_FALSE(provider.videoExists(nullptr));
    // The 1000x500 project keeps its 2:1 shape at height 720: 720 × 2 = 1440 wide.
    const Zolvex::Conf::FrameInfo f = provider.frameInfo(&video);
    EXPECT_EQ(1440u, f.width);
    EXPECT_EQ(720u, f.height);
    EXPECT_EQ(5000000, provider.bitrate(&video).first);
    EXPECT_TRUE(provider.presetHasSAISettings());

    // An explicit letterboxed size leaves nothing to the project's picture.
    provider.selectedPresetId = "device_tv";
    EXPECT_FALSE(provider.presetHasSAISettings());
    provider.selectedPresetId = "audio_flac";
    EXPECT_LT(provider.bitrate(&audio).first, provider.bitrate(&audio).second);
}

} // namespace

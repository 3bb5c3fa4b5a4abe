#pragma once

// The editor's export presets, grouped by tag, and the user's choice among
// them; answers what the chosen preset makes of the project's formats.

#include <Zolvex/ClientAPI/PresetStorage>
#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Conf/FrameInfo>
#include <Zolvex/Core/Interfaces/Property>
#include <Zolvex/Core/Localization>

#include <QMap>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

class QComboBox;

namespace Media {
class Video;
class Audio;
} // namespace Media

namespace Export {

// Lower and upper bit rate, bits per second.
struct BitrateRange
{
    long long first = 0;
    long long second = 0;
    BitrateRange& operator+=(const BitrateRange& other)
    {
        first += other.first;
        second += other.second;
        return *this;
    }
};

Zolvex::Core::ILocalizationManager* GetLocalizer();

class PresetProvider : public QObject
{
    Q_OBJECT
public:
    // Reads the presets from the given files; empty names take the editor's
    // resource files.
    explicit PresetProvider(QObject* parent = nullptr, const std::string& presetFile = std::string(),
                            const std::string& orderFile = std::string());

    // Files read when the constructor is given none (empty: the editor's
    // resource files); for runs outside the application bundle.
    static void setDefaultFiles(const std::string& presetFile, const std::string& orderFile);

    void setComboBox(QComboBox* box);
    void load();
    void commit();
    void selectTag(const std::string& tag);
    QString localizeTag(const std::string& tag) const;

    Zolvex::Conf::IPresetConstPtr preset() const;
    bool videoExists(const Media::Video* video) const;
    bool audioExists(const Media::Audio* audio) const;
    // Need a chosen preset with such a stream (ask videoExists / audioExists).
    const Zolvex::Core::Property* presetVideoStream() const;
    const Zolvex::Core::Property* presetAudioStream() const;
    Zolvex::Conf::FrameInfo frameInfo(const Media::Video* video) const;
    Zolvex::Conf::SampleInfo sampleInfoPre(const Media::Audio* audio) const;
    Zolvex::Conf::SampleInfo sampleInfo(const Media::Audio* audio) const;
    Zolvex::Core::Property formatCodec(const Media::Video* video) const;
    Zolvex::Core::Property formatCodec(const Media::Audio* audio) const;
    BitrateRange bitrate(const Media::Video* video) const;
    BitrateRange bitrate(const Media::Audio* audio) const;
    // Whether the chosen preset takes part of its output format from the input.
    bool presetHasSAISettings() const;

    Zolvex::ClientAPI::PresetStoragePtr storage;
    std::vector<std::string> tags;
    std::string selectedPresetId;
    std::string selectedTag;
    QMap<std::string, int> indexByTag;

signals:
    void presetChanged();

public slots:
    void presetSelected(int index);

private:
    void fillComboBox();
    QString presetName(const std::string& id) const;

    QComboBox* comboBox = nullptr;
};

} // namespace Export

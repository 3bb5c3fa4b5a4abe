// Recordings and preset store for the conversion tests: one folder of
// clips per test program, made once.
#pragma once

#include "transcoding_clips.h"

#include <Zolvex/ClientAPI/PresetStorage>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace ConversionClips {

inline QTemporaryDir& Folder()
{
    static std::unique_ptr<QTemporaryDir> dir(new QTemporaryDir());
    return *dir;
}

// `name` under the clip folder; made on first use: "av.mkv" 6 s with sound,
// "short.mkv" 2 s with sound, "video.mkv" 2 s without.
inline std::string Clip(const std::string& name)
{
    const std::string path = QDir(Folder().path()).filePath(QString::fromStdString(name)).toStdString();
    if (!QFile::exists(QString::fromStdString(path))) {
        if (name == "av.mkv")
            TranscodingClips::MakeRecording(path, 6.0);
        else if (name == "short.mkv")
            TranscodingClips::MakeRecording(path, 2.0);
        else if (name == "video.mkv")
            TranscodingClips::MakeRecording(path, 2.0, true, false);
    }
    return path;
}

inline Zolvex::ClientAPI::PresetStorage& Presets()
{
    static boost::intrusive_ptr<Zolvex::ClientAPI::PresetStorage> storage = [] {
        boost::intrusive_ptr<Zolvex::ClientAPI::PresetStorage> s = Zolvex::ClientAPI::PresetStorage::Create();
        s->LoadPresets(Zolvex::ioPath(std::string(ZV_PRESETS_DIR) + "/Presets-utf8-pindrel.json"), Zolvex::ioPath(""));
        return s;
    }();
    return *storage;
}

} // namespace ConversionClips

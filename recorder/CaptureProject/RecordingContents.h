// Whether a recording's files hold anything a player can read. After a
// recording failed, a folder with such a file is kept for the user; one
// without is of no use to anyone.
#pragma once

#include <string>

namespace Zolvex {
namespace Pindrel {

class IProject;

// The media file opens and one of its picture or sound tracks yields a packet.
bool HoldsReadableMedia(const std::string& file);
// Any of the video or audio files the project lists does.
bool HoldsReadableRecording(const IProject& project);

} // namespace Pindrel
} // namespace Zolvex

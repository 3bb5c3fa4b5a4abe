/*
 * Builds one fixed graph in the constructor of a single struct that owns every record, so all
 * pointers aim at its own members and stay valid exactly as long as the Graph does; a copy would
 * keep pointing into the original.
 */
#pragma once

#include "Records.h"

namespace Demo {

// A story with shared objects, cycles, sets, deques with duplicates,
// strings, composites, and an audio part that the stream meets as a
// separate audio before the track that holds it.
struct Graph
{
    Graph()
    {
        name = QStringLiteral("first clip");
        path = QStringLiteral("/media/clip.mp4");
        story.title = "trip";
        story.width = 1920;
        story.sampleRate = 22050;
        story.transitionsDescription.permittedTransitions = {"fade", "wipe", "fade"};
        // a appears twice in parts; only b is in audioParts and is the current part, and only a
        // gets a name, a file range and a volume.
        story.parts = {&a, &b, &a};
        story.audioParts = {&b};
        story.currentPart = &b;
        a.story = b.story = &story;
        a.name = &name;
        a.file = b.file = &file;
        a.fileRange = &range;
        a.volume = 30;
        file.path = &path;
        file.videoTracks = {&video};
        file.audioTracks = {&audio};
        file.composition = &composition;
        video.file = audio.file = &file;
        video.isImage = true;
        video.width = 640;
        audio.sampleRate = 48000;
        range.parent = &composition;
        range.from = 5;
        range.to = 9;
        composition.ranges = {&range};
        composition.marker = &marker;
        composition.markers = {&marker, &other};
        composition.areas = {&area};
        composition.area = &area;
        // composition.audio is the Audio part inside the AudioTrack; a story stream reaches it
        // through a's range before the file, so the reader first meets it as a separate Audio.
        composition.audio = &audio;
        composition.audios = {&audio};
        composition.videos = {&video};
        marker.position = 1500;
        other.position = 3000;
        area.width = 640;
    }

    QString name, path;
    Demo::Story story;
    Demo::Part a, b;
    Demo::File file;
    Demo::VideoTrack video;
    Demo::AudioTrack audio;
    Demo::Range range;
    Demo::Composition composition;
    Demo::Marker marker, other;
    Demo::Area area;
};

} // namespace Demo

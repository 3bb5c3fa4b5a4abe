/*
 * Loads a project file into a story. The constructor reads and parses the file, sanitizes the
 * parsed objects, and lists the paths of visible parts whose files are missing or whose length has
 * changed. It then publishes a LoadState that carries those paths. changeRequested keeps the
 * user's answers in the engine's own strings and schedules deletion once the load is finished or
 * aborted. The destructor hands the story to the controller only after a finish with no failure or
 * abort, then destroys every parsed object it did not hand over.
 */
#include "libraries/logic/State/LoadEngine.h"

#include "libraries/logic/Core/Executors.h"
#include "libraries/logic/State/ProjectFile.h"
#include "libraries/logic/Story/Sanitize.h"

#include <QFile>
#include <QFileInfo>

#include <glog/logging.h>

#include <algorithm>
#include <map>
#include <set>

namespace State {

namespace {

// Bounds of the values a project file may carry: the file is outside input.
constexpr long long longestTime = 100LL * 24 * 3600 * 1000; // 100 days, ms
constexpr int largestFrame = 16384;

// Clamps a time to [0, longestTime]; for example -5 becomes 0, and 200 days of milliseconds
// becomes 8640000000.
long long boundTime(long long value)
{
    return std::min(std::max(value, 0LL), longestTime);
}

int bound(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

Controller::LoadEngine::LoadEngine(
    Controller& controller, const Story::Object* story, const Types::String& path, bool recovered)
    : QObject(&controller)
    , Message::Details::Agent(static_cast<const Message::Details::Agent&>(controller))
    , controller(controller)
    , path(path)
    , story(story)
    , recovered(recovered)
{
    // The file is read first, so isFailed and the list of invalid paths are already set when the
    // state is published.
    read();
    loadState.story = story;
    loadState.path = &this->path;
    loadState.isStarted = true;
    auto chain = Message::View<Story::LoadState>::SetterChain(this, &loadState, true);
}

void Controller::LoadEngine::read()
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        reason = path.isEmpty() ? QStringLiteral("No project file given")
                                : QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString());
    } else {
        QDataStream in(&file);
        // The header is read with the same fixed stream version the Formatter writes with.
        in.setVersion(streamVersion);
        QString header;
        in >> header;
        if (header != ProjectFile::header) {
            reason = QStringLiteral("\"%1\" is not a project file").arg(path);
        } else {
            parser.setStream(&in);
            Message::Deserializer<Parser> reader(&parser);
            const Story::Object* root = nullptr;
            std::string why;
            const bool ok = reader.readRoot(root, &why);
            // Allocations are kept even when parsing fails, so the destructor still frees them.
            objects.append(reader.takeAllocations());
            parser.setStream(nullptr);
            // A read that succeeds but yields no root is reported as "no story".
            if (!ok || !root)
                reason = QStringLiteral("\"%1\" is damaged or incomplete (%2)")
                             .arg(path, QString::fromStdString(ok ? std::string("no story") : why));
            else
                loaded = const_cast<Story::Object*>(root);
        }
    }
    if (!loaded) {
        LOG(ERROR) << "Loading the project failed: " << reason.toStdString();
        loadState.isFailed = true;
        return;
    }
    sanitize();
    loaded->storyComposition = nullptr;
    loaded->currentComposition = nullptr;
    std::map<QString, long long> lengths;
    // Every parsed part is re-pointed at the target story, including hidden parts.
    for (Story::Part* part : parser.parts) {
        part->story = story;
        part->storyRange = nullptr;
        const Media::File* file = part->file;
        // Hidden parts, parts without a path and paths already listed are not checked.
        if (!file || !file->path || !part->isVisible || invalidPaths.contains(*file->path))
            continue;
        if (QFileInfo::exists(*file->path) && !taken(*file, lengths))
            continue;
        // An empty value means the user has not answered yet. The QMap key's address names the
        // path in loadState, so the entry must stay in invalidPaths while loadState refers to it.
        const auto entry = invalidPaths.insert(*file->path, Types::String(""));
        loadState.invalidPath2updatedPath[&entry.key()] = nullptr;
    }
}

// Returns true only when the file was opened or failed before, has a stored range, and measures a
// known length other than range->to. For example, stored 60000 and measured 59000 lists the path
// as invalid. Each path is measured once, through the lengths cache.
bool Controller::LoadEngine::taken(const Media::File& file, std::map<QString, long long>& lengths)
{
    // Only a file opened before has a length to tell it by; the media side
    // opens it again as such and fails it when the length differs.
    if (!(file.isOpened || file.isFailed) || !file.composition || !file.composition->range)
        return false;
    auto known = lengths.find(*file.path);
    if (known == lengths.end())
        known = lengths.emplace(*file.path, Core::statedLength(*file.path)).first;
    // A file that cannot be measured is left to fail as it is.
    return known->second >= 0 && known->second != file.composition->range->to;
}

void Controller::LoadEngine::sanitize()
{
    // Each part once, in the list of its kind; the current part one of them.
    std::set<const Story::Part*> seen;
    // seen is shared by both lists, so a part found in parts and in audioParts is kept only in
    // parts. Null entries are removed, and the type of every kept part is forced to match its
    // list.
    auto clean = [&seen](std::deque<const Story::Part*>& list, int type) {
        std::deque<const Story::Part*> kept;
        for (const Story::Part* p : list) {
            if (!p || !seen.insert(p).second)
                continue;
            const_cast<Story::Part*>(p)->type = type;
            kept.push_back(p);
        }
        list.swap(kept);
    };
    clean(loaded->parts, Story::Part::storyboardPart);
    clean(loaded->audioParts, Story::Part::musicPart);
    // A current part that is in neither list is cleared.
    if (loaded->currentPart && !seen.count(loaded->currentPart))
        loaded->currentPart = nullptr;
    loaded->positionInCurrentPart = boundTime(loaded->positionInCurrentPart);
    Story::Sanitize::transitions(loaded->transitionsDescription);

    for (Story::Part* part : parser.parts) {
        Story::Sanitize::part(*part);
        part->duration = boundTime(part->duration);
        part->from = boundTime(part->from);
        part->to = boundTime(part->to);
    }
    Media::Video& video = *loaded;
    video.width = bound(video.width, 1, largestFrame);
    video.height = bound(video.height, 1, largestFrame);
    video.frameRateN = bound(video.frameRateN, 1, 1000000);
    video.frameRateD = bound(video.frameRateD, 1, 1000000);
    Media::Audio& audio = *loaded;
    audio.sampleRate = bound(audio.sampleRate, 1, 1000000);
    // A channel layout outside the range from NONE to STEREO is replaced by the default of a fresh
    // Media::Audio.
    if (audio.channelLayout < Zolvex::Conf::CHANNEL_LAYOUT_NONE ||
        audio.channelLayout > Zolvex::Conf::CHANNEL_LAYOUT_STEREO)
        audio.channelLayout = Media::Audio().channelLayout;
}

void Controller::LoadEngine::changeRequested(Story::LoadState* current, Story::LoadState* requested)
{
    // The answers are kept in the engine's own strings; entries for paths
    // the engine did not ask about are dropped.
    Story::LoadState::PathMap answers;
    for (const auto& entry : requested->invalidPath2updatedPath) {
        if (!entry.first)
            continue;
        auto it = invalidPaths.find(*entry.first);
        if (it == invalidPaths.end())
            continue;
        // The answer is copied into the engine's own string unless it already points there.
        if (entry.second && entry.second != &it.value())
            it.value() = *entry.second;
        // A path stays unanswered (null) only when no answer was given and no earlier answer is
        // stored.
        answers[&it.key()] = entry.second || !it.value().isEmpty() ? &it.value() : nullptr;
    }
    requested->invalidPath2updatedPath.swap(answers);
    // Deletion is scheduled only when finished or aborted newly becomes true, so repeated requests
    // schedule it once.
    if ((requested->isFinished && !current->isFinished) || (requested->isAborted && !current->isAborted))
        deleteLater();
    Message::View<Story::LoadState>::changeRequested(current, requested);
}

Controller::LoadEngine::~LoadEngine()
{
    // Nothing is handed over while the controller is closing.
    if (loaded && loadState.isFinished && !loadState.isFailed && !loadState.isAborted && !controller.closing)
        handOver();
    objects.destroyAll();
    if (loadStateIsOwned(&loadState))
        Message::View<Story::LoadState>::doRemove(&loadState);
}

void Controller::LoadEngine::handOver()
{
    // The story went while the user was asked: nothing to hand over.
    if (!controller.engine(story))
        return;
    std::set<const Story::Part*> dropped;
    std::map<const Story::Part*, Types::String> names;
    // Paths as stored: a shared file is re-pointed at its first part.
    std::map<const Media::File*, Types::String> stored;
    for (Story::Part* part : parser.parts)
        if (part->file && part->file->path)
            stored.emplace(part->file, *part->file->path);
    for (Story::Part* part : parser.parts) {
        Media::File* file = const_cast<Media::File*>(part->file);
        if (!file || !file->path)
            continue;
        file->isOpening = true;
        // A visible file marked failed is set as opened again.
        if (part->isVisible && file->isFailed) {
            file->isOpened = true;
            file->isFailed = false;
        }
        const auto invalid = invalidPaths.find(stored[file]);
        if (invalid == invalidPaths.end())
            continue;
        // An empty answer drops the part from the story.
        if (invalid.value().isEmpty()) {
            dropped.insert(part);
            continue;
        }
        names[part] = QFileInfo(invalid.value()).fileName();
        // The name is kept in names, whose nodes stay in place, so the pointer stays valid until
        // the map is destroyed at the end of handOver.
        part->name = &names[part];
        file->path = &invalid.value();
    }
    if (dropped.count(loaded->currentPart))
        loaded->currentPart = nullptr;
    auto keepLive = [&dropped](std::deque<const Story::Part*>& list) {
        std::deque<const Story::Part*> kept;
        for (const Story::Part* p : list)
            if (!dropped.count(p))
                kept.push_back(p);
        list.swap(kept);
    };
    keepLive(loaded->parts);
    keepLive(loaded->audioParts);

    // What the story takes is the story's from now on; the rest stays with
    // the controller, since the taken objects may point at it.
    std::set<const Media::File*> files;
    for (const auto* list : {&loaded->parts, &loaded->audioParts}) {
        for (const Story::Part* p : *list) {
            // Only the parts left in the lists, their ranges and their files are released. Dropped
            // and hidden objects stay in objects and go to the controller with it.
            objects.release(p);
            if (p->fileRange)
                objects.release(p->fileRange);
            // The files set makes each shared file hand over only once.
            if (p->file && files.insert(p->file).second)
                ProjectFile::handOver(p->file, objects);
        }
    }
    objects.release(loaded);
    // A file found elsewhere or left out makes the story differ from the file.
    controller.load(story, path, loaded, !dropped.empty() || !names.empty(), recovered);
    delete loaded;
    loaded = nullptr;
    // The remaining objects go to the controller, since the released ones may still point at them.
    controller.keep(std::move(objects));
}

} // namespace State

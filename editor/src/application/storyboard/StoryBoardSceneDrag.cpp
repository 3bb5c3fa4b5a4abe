// Drag and drop on the storyboard: moving the marked clips elsewhere in the
// story, and adding the files and folders dropped from outside.

#include "application/storyboard/StoryBoardScene.h"

#include "application/storyboard/StoryBoard.h"
#include "application/storyboard/StoryBoardItems.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDrag>
#include <QFileInfo>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QUrl>

#include <glog/logging.h>

#include <algorithm>
#include <cmath>

namespace {

// Lets the user drag the marked clips to another place on the strip, and drop files or folders
// from outside onto it. Once the pointer has moved far enough from the press, startItemsDrag hands
// each marked tile to stashItem, takes the tiles out of tapeItems and the scene, and runs the
// drag. dragEnterEvent inserts a DraggingItem placeholder, dragMoveEvent moves it with the cursor,
// and dropEvent puts the stash back, or adds the dropped files, at the placeholder's index before
// removing it. Drags started here are told apart by a one-byte payload under itemMimeData.
// dragDistance is the Manhattan distance in screen pixels from the press that starts a drag.
const int dragDistance = 21;
// A drop of a whole disk must end: past these the scan stops.
const int maxDroppedFiles = 10000;
const int maxScannedFolders = 5000;

// Body of the itemMimeData entry that marks a drag as started by this scene; isInternalDrag
// compares against it byte for byte.
QByteArray itemPayload()
{
    return QByteArray(1, '0');
}

// Matches the lower-cased suffix against patterns of the form "*.ext": "Clip.MP4" tests "*.mp4". A
// file with no suffix tests "*.", and patterns with any other wildcard never match.
bool isSupported(const QFileInfo& info, const QStringList& patterns)
{
    return patterns.contains(QStringLiteral("*.") + info.suffix().toLower());
}

// Turns a scene x into a tile index: x = 2.7 floors to 2. Values beyond ±1e6 are pinned before the
// int conversion so it cannot overflow, and callers clamp the result into the list with
// clampIndex.
int dropIndex(const QPointF& scenePos)
{
    const double x = std::floor(scenePos.x());
    if (x < -1e6)
        return -1;
    if (x > 1e6)
        return 1000000;
    return int(x);
}

// Pins an insertion index into 0..size, where size means append: -1 gives 0, and 1000000 with 5
// tiles gives 5.
int clampIndex(int index, int size)
{
    return std::max(0, std::min(index, size));
}

// Remaining file and folder allowance, shared by reference across the whole recursion so the
// limits apply to the total and not to each folder.
struct ScanBudget
{
    int files;
    int folders;
};

// Depth-first: collects the matching files of folder, then recurses into each subfolder, spending
// one folder per call and one file per path found. Once either allowance reaches zero, every
// pending call returns at its next check. Symbolic links are skipped, so a link cycle cannot
// recurse forever.
void scan(const QString& folder, const QStringList& nameFilters, ScanBudget& budget, QStringList& found)
{
    if (budget.folders <= 0 || budget.files <= 0)
        return;
    --budget.folders;
    // Keeps the interface responsive during a long scan; any queued event may run here, including
    // one that deletes the scene, which is why dropEvent checks alive after each URL.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QDirIterator files(folder, nameFilters, QDir::Files | QDir::NoSymLinks);
    while (files.hasNext()) {
        if (budget.files <= 0)
            return;
        found << files.next();
        --budget.files;
    }
    QDirIterator folders(folder, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    while (folders.hasNext())
        scan(folders.next(), nameFilters, budget, found);
}

} // namespace

// True when at least one URL names a local file with a supported suffix, or a local folder.
// Non-local URLs give an empty path and are skipped. A folder counts even if it holds no supported
// file.
bool isMimeDataContainsSupportedFile(const QMimeData* data, const QStringList& patterns)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls()) {
        const QFileInfo info(url.toLocalFile());
        if (url.toLocalFile().isEmpty())
            continue;
        if (isSupported(info, patterns) || info.isDir())
            return true;
    }
    return false;
}

// Scans with the default limits, maxDroppedFiles and maxScannedFolders.
QStringList parseDirectory(const QString& folder, const QStringList& nameFilters)
{
    return parseDirectory(folder, nameFilters, maxDroppedFiles, maxScannedFolders);
}

QStringList parseDirectory(const QString& folder, const QStringList& nameFilters, int maxFiles, int maxFolders)
{
    ScanBudget budget{maxFiles, maxFolders};
    QStringList found;
    scan(folder, nameFilters, budget, found);
    // An allowance at zero means files may have been left out, so the scan logs a warning.
    // Reaching the file limit exactly also logs, even when nothing was skipped.
    if (budget.files <= 0 || budget.folders <= 0)
        LOG(WARNING) << "StoryBoardScene: the scan of " << folder.toStdString() << " stopped after "
                     << found.size() << " files";
    return found;
}

// A drag counts as internal only when the itemMimeData entry holds exactly itemPayload(). Null
// data or a missing entry gives false.
bool StoryBoardScene::isInternalDrag(const QMimeData* data) const
{
    return data && data->data(itemMimeData) == itemPayload();
}

// Starts a drag only when the left button is held, the pointer is at least dragDistance from
// pressScreenPos, and a tile lies under it. Repeated moves during a drag are ignored by
// startItemsDrag while dragging is set.
void StoryBoardScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if ((event->screenPos() - pressScreenPos).manhattanLength() < dragDistance)
        return;
    if (topItemAt(event->scenePos()))
        startItemsDrag(event->scenePos());
}

// Renders the first dragged tile at its on-screen size and 80% opacity into a transparent pixmap.
// With more than one tile, the quantity badge is centred on it with the count. The dragged list
// must not be empty.
QPixmap StoryBoardScene::dragPicture(const QList<TapeItem*>& dragged) const
{
    const QTransform vt = view->viewportTransform();
    TapeItem* first = dragged.first();
    const QRectF box = vt.mapRect(first->boundingRect());
    // At least 1x1, since a zero size would give a null pixmap to paint on.
    QPixmap picture(std::max(1, int(box.width())), std::max(1, int(box.height())));
    picture.fill(Qt::transparent);

    QPainter painter(&picture);
    painter.setFont(view->font());
    painter.save();
    // The viewport transform with its horizontal translation zeroed, so the tile paints at the
    // pixmap's left edge wherever it sits on the strip; the vertical offset is kept.
    const QTransform shifted(vt.m11(), vt.m12(), vt.m13(), vt.m21(), vt.m22(), vt.m23(), 0, vt.dy(), vt.m33());
    painter.setTransform(shifted, true);
    painter.setOpacity(0.8);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    QStyleOptionGraphicsItem option;
    option.initFrom(view);
    first->paint(&painter, &option, view);
    painter.restore();
    painter.resetTransform();

    if (dragged.size() > 1) {
        const QPixmap badge = view->quantityPixmap();
        const QRect target(
            (picture.width() - badge.width()) / 2, (picture.height() - badge.height()) / 2, badge.width(), badge.height());
        painter.drawPixmap(target, badge);
        QFont font = painter.font();
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(target, Qt::AlignCenter, QString::number(dragged.size()));
    }
    return picture;
}

// Reinserts the stashed tiles at the clamped index in stash order. Inserting from last to first at
// the same index turns stash [A, B, C] into A, B, C starting at index. Each tile is also added
// back to the scene, and the stash is left empty.
void StoryBoardScene::putStashBack(int index)
{
    index = clampIndex(index, tapeItems.size());
    for (int i = stashedItems.size() - 1; i >= 0; --i) {
        TapeItem* tile = stashedItems[i];
        tapeItems.insert(index, tile);
        addItem(tile);
    }
    stashedItems.clear();
}

// The drag runs through dragRunner when one is set, otherwise through QDrag::exec. Drop events
// delivered meanwhile may put the stash back; whatever is still stashed afterwards returns to
// home, the lowest marked index. sync() follows in both cases.
void StoryBoardScene::startItemsDrag(const QPointF& scenePos)
{
    QList<int> marked = itemMarking().values();
    if (marked.isEmpty() || dragging)
        return;
    dragging = true;
    // Sorted so tiles are stashed and dragged in strip order, and so marked.first() is the lowest
    // index.
    std::sort(marked.begin(), marked.end());
    QList<TapeItem*> dragged;
    for (int index : marked) {
        // Tiles are looked up by index before any removal; removing inside this loop would shift
        // the later indexes.
        stashItem(tapeItems[index]);
        dragged << tapeItems[index];
    }
    const int home = marked.first();
    for (TapeItem* tile : dragged)
        tapeItems.removeAll(tile);

    // The drag's event loop can delete the scene. alive then turns null and the method returns
    // without touching members.
    QPointer<StoryBoardScene> alive(this);
    // The view owns the drag: a window closed meanwhile takes it along.
    QPointer<QDrag> drag = new QDrag(view);
    QMimeData* data = new QMimeData;
    const QPixmap picture = dragPicture(dragged);

    const QTransform vt = view->viewportTransform();
    QPoint hotSpot;
    // The hot spot is the press point relative to the tile's on-screen corner, so the picture
    // stays where it was grabbed. With no tile under scenePos it stays at 0,0.
    if (QGraphicsItem* top = topItemAt(scenePos)) {
        const QPoint corner = vt.map(top->pos()).toPoint();
        hotSpot = pressScreenPos - view->viewport()->mapToGlobal(corner);
    }

    // Taking the tiles out of the scene before the drag lets the strip close up around the gap
    // while the drag runs.
    for (TapeItem* tile : dragged)
        removeItem(tile);
    arrangeItems();

    data->setData(itemMimeData, itemPayload());
    drag->setMimeData(data);
    drag->setPixmap(picture);
    drag->setHotSpot(hotSpot);
    const Qt::DropAction action = dragRunner ? dragRunner(drag) : drag->exec(Qt::MoveAction);
    // Deleting through the QPointer does nothing if the view has already deleted the drag.
    delete drag.data();
    if (!alive)
        return;

    // Tiles no drop on the strip took back return where they were, also when
    // a target outside accepted the move: the storyboard's clips are not
    // handed to anyone else, so they must not vanish from the story.
    if (!stashedItems.isEmpty()) {
        if (action != Qt::IgnoreAction)
            LOG(WARNING) << "StoryBoardScene: a drop outside the storyboard kept its clips";
        putStashBack(home);
        arrangeItems();
    }
    sync();
    // Cleared only after sync, so mouse moves during the drag cannot start a second one.
    dragging = false;
}

// Accepts internal drags and drags carrying a supported file or folder, then inserts a new
// placeholder at the cursor's index.
void StoryBoardScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    event->setAccepted(false);
    if (isInternalDrag(event->mimeData())
        || isMimeDataContainsSupportedFile(event->mimeData(), supportedFileExtensions))
        event->setAccepted(true);
    if (!event->isAccepted())
        return;
    event->setDropAction(Qt::MoveAction);
    // A leave that never came leaves no second placeholder.
    removeDraggingItem();
    DraggingItem* item = new DraggingItem(this);
    tapeItems.insert(clampIndex(dropIndex(event->scenePos()), tapeItems.size()), item);
    addItem(item);
    arrangeItems();
}

// index is the placeholder's position, negative when there is none. An internal drag without a
// placeholder is refused, while a file drag without one is accepted but nothing moves.
void StoryBoardScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    const int index = dragItemPosition();
    event->setAccepted(false);
    if ((isInternalDrag(event->mimeData()) && index >= 0)
        || isMimeDataContainsSupportedFile(event->mimeData(), supportedFileExtensions))
        event->setAccepted(true);
    if (!event->isAccepted() || index < 0)
        return;
    // The placeholder is taken out before the new index is clamped, so the clamp counts only the
    // other tiles: with 4 others and x = 9, it goes to index 4, the end.
    TapeItem* item = tapeItems.takeAt(index);
    tapeItems.insert(clampIndex(dropIndex(event->scenePos()), tapeItems.size()), item);
    arrangeItems();
    // Scrolls so the placeholder stays in sight, with 50-pixel margins.
    view->ensureVisible(item, 50, 50);
}

// Takes the placeholder out of tapeItems and the scene and hands it to deleteTile; does nothing
// when there is none. Callers rearrange afterwards.
void StoryBoardScene::removeDraggingItem()
{
    const int index = dragItemPosition();
    if (index < 0)
        return;
    TapeItem* item = tapeItems.takeAt(index);
    removeItem(item);
    deleteTile(item);
}

void StoryBoardScene::dragLeaveEvent(QGraphicsSceneDragDropEvent* event)
{
    // Accepted whether or not a placeholder exists; a placeholder that is present is removed.
    event->accept();
    if (dragItemPosition() < 0)
        return;
    removeDraggingItem();
    arrangeItems();
}

// An internal drop is accepted only onto a placeholder. A URL drop is answered as a copy and
// accepted if any entry is supported; files collects each supported file and the scan of each
// dropped folder.
void StoryBoardScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    event->setAccepted(false);
    int index = dragItemPosition();
    QStringList files;
    QPointer<StoryBoardScene> alive(this);
    if (isInternalDrag(event->mimeData()) && index >= 0) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else if (event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        if (isMimeDataContainsSupportedFile(event->mimeData(), supportedFileExtensions))
            event->accept();
        const QList<QUrl> urls = event->mimeData()->urls();
        for (const QUrl& url : urls) {
            if (url.toLocalFile().isEmpty())
                continue;
            const QFileInfo info(url.toLocalFile());
            if (isSupported(info, supportedFileExtensions))
                files << info.absoluteFilePath();
            // The scan lets pending events run, the scene's own among them.
            if (info.isDir())
                files << parseDirectory(info.absoluteFilePath(), supportedFileExtensions);
            if (!alive)
                return;
        }
    }
    // The story may have changed during the scan: the placeholder stands
    // where the new clips go.
    const int now = dragItemPosition();
    if (now >= 0)
        index = now;
    // The placeholder goes away whether or not the drop is accepted.
    removeDraggingItem();
    if (!event->isAccepted()) {
        arrangeItems();
        return;
    }
    // With no placeholder, the drop goes at the end of the strip.
    if (index < 0)
        index = tapeItems.size();
    // Reinserts any stashed tiles here and empties the stash, so startItemsDrag does not send them
    // back to home.
    putStashBack(index);
    if (!files.isEmpty())
        addFiles(index, files);
    arrangeItems();
}

#pragma once

// The scene behind the storyboard strip: one tile per clip of the story in
// story order, transition markers between overlapping clips, the play
// position marker, and a placeholder while nothing is shown. It follows the
// story through its views and changes it only by requests: setter chains,
// part-add requests and the document's copy and paste messages.
//
// Scene x counts tiles (tile n stands at x = n and is 1.0 wide), scene y
// counts pixels; the view stretches x by the tile width.

#include "Selection/PartSelectionBase.h"
#include "State/Object.h"
#include "Story/View.h"

#include <QGraphicsScene>
#include <QList>
#include <QPoint>
#include <QSet>
#include <QStringList>

#include <functional>

class QAction;
class QDrag;
class QMenu;
class QMimeData;
class StoryBoard;
class StoryBoardStyle;

class StoryBoardScene : public QGraphicsScene,
                        public Story::View,
                        public State::View<Story::Object>,
                        public PartSelectionBase
{
    Q_OBJECT
public:
    class Item;
    class PlaceholderItem;
    class MarkerItem;
    class TransitionItem;
    class TapeItem;
    class ClipItem;
    class DraggingItem;

    // The MIME type of the scene's own item drags.
    static const QString itemMimeData;

    explicit StoryBoardScene(StoryBoard* view);
    ~StoryBoardScene() override;

    StoryBoard* storyBoard() const { return view; }
    const StoryBoardStyle* style() const;
    // The story the scene follows (the first one it knows), or null.
    const Story::Object* story() const;

    int viewHeight() const { return viewHeight_; }
    const QList<TapeItem*>& tiles() const { return tapeItems; }
    const QList<TapeItem*>& stashed() const { return stashedItems; }
    const QList<TransitionItem*>& transitions() const { return transitionPool; }
    MarkerItem* marker() const { return markerItem; }
    PlaceholderItem* placeholder() const { return placeholderItem; }
    bool isDragging() const { return dragging; }
    QList<QAction*> actions() const;
    void setSupportedFileExtensions(const QStringList& patterns) { supportedFileExtensions = patterns; }
    QStringList fileExtensions() const { return supportedFileExtensions; }

    // Shows a tile that became active: centred, or only scrolled into view
    // while a clicked clip is made current.
    void scrollToItem(TapeItem* item, bool center);
    void arrangeItems();
    // A tile for the part (clips get a ClipItem); null for other types.
    TapeItem* createTapeItem(const Story::Part* part);
    // Sends the order of the tiles to the story as one change.
    void sync();
    int itemPosition(const Story::Part* part) const;
    int itemPosition(TapeItem* item) const;
    // The drop placeholder's index, -1 without one.
    int dragItemPosition() const;
    void stashItem(TapeItem* item);
    TapeItem* stashedItem(const Story::Part* part) const;
    void unstashItem(TapeItem* item);

    // The indices of the marked tiles, and making the selection equal to a
    // marking.
    QSet<int> itemMarking() const;
    void setItemMarking(const QSet<int>& marking);

    // Fills a context menu for the item under the pointer (null: empty
    // strip); false when no menu is to be shown.
    bool fillContextMenuForItem(QMenu* menu, QGraphicsItem* item);

    // Runs one item drag to its end.
    void startItemsDrag(const QPointF& scenePos);
    // Runs a modal drag and returns its action; tests replace it to drive
    // the drag events themselves.
    std::function<Qt::DropAction(QDrag*)> dragRunner;

signals:
    void playbackStartRequested(bool all = false);
    void playbackStopRequested();
    void infoRequested(int index);
    void clipPropertiesRequested();

public slots:
    void addFiles(QStringList paths);
    void addFiles(int index, QStringList paths);
    void selectAll();
    void togglePlaying();
    void playAll();
    void copySelected();
    void paste();
    void cutSelected();
    void deleteSelected();
    void nextClip();
    void prevClip();
    void rescale();
    void retranslate();
    void requestClipInfo();

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

    // The story's callbacks.
    using Story::View::partChanged;
    void storyAdded(const Story::Object* story) override;
    void storyRemoved(const Story::Object* story) override;
    void partsChanged(const Story::Object* story) override;
    void transitionsChanged(const Story::Object* story) override;
    void flagsChanged(const Story::Object* story, unsigned int flags) override;
    void currentPartPositionChanged(const Story::Object* story, const Story::Part* part, int index) override;
    void positionInCurrentPartChanged(const Story::Object* story, int position) override;
    void partAdded(const Story::Part* part) override;
    void partChanged(const Story::Part* part, const Story::Part* old) override;
    void partRemoved(const Story::Part* part) override;
    // The selection's: writes the part's "selected" field.
    void selected(const Story::Part* part, bool on) override;

private:
    enum ActionIndex
    {
        propertiesAction,
        playAction,
        playAllAction,
        copyAction,
        pasteAction,
        deleteAction,
        infoAction,
        actionCount
    };

    void makeFixedItems();
    TapeItem* tileAt(const QPointF& scenePos) const;
    QGraphicsItem* topItemAt(const QPointF& scenePos) const;
    TapeItem* tileOf(const Story::Part* part) const;
    void deleteTile(TapeItem* tile);
    void layoutTiles();
    void placeTransitions();
    bool isInternalDrag(const QMimeData* data) const;
    void removeDraggingItem();
    void putStashBack(int index);
    QPixmap dragPicture(const QList<TapeItem*>& dragged) const;
    void sendCopyPaste(int kind);
    void makeCurrent(const Story::Part* part);
    void stepClip(int direction);

    StoryBoard* view;
    int viewHeight_ = 0;
    QList<TapeItem*> tapeItems;
    MarkerItem* markerItem = nullptr;
    PlaceholderItem* placeholderItem = nullptr;
    TapeItem* anchorItem = nullptr;
    QAction* actionList[actionCount] = {};
    QPoint pressScreenPos;
    bool dragging = false;
    QList<TapeItem*> stashedItems;
    QList<TransitionItem*> transitionPool;
    // The tiles the transitions in use lead into, by the transition.
    QList<QPair<TransitionItem*, TapeItem*>> transitionTiles;
    QStringList supportedFileExtensions;
    bool centerOnActivate = true;
    ClipItem* contextClip = nullptr;
    // The clip of the last context menu was deleted since.
    bool contextClipGone = false;
};

// Whether dropped data holds a file with one of the "*.ext" patterns, or a
// folder.
bool isMimeDataContainsSupportedFile(const QMimeData* data, const QStringList& patterns);
// The files under a folder that match the name filters: the folder's own
// first, then each subfolder's, depth first; links and hidden entries are
// left out. Pending events run once per folder. At most maxFiles paths and
// maxFolders folders are taken, so a drop of a whole disk ends.
QStringList parseDirectory(const QString& folder, const QStringList& nameFilters);
QStringList parseDirectory(const QString& folder, const QStringList& nameFilters, int maxFiles, int maxFolders);

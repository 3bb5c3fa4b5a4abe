/*
 * StoryBoard implements the StoryBoardStyle getters from plain fields that the Q_PROPERTY writers
 * fill, so values set by the style sheet reach the strip's items through the style interface. The
 * view creates and owns its scene. Its slots and its actions() pass straight to that scene. Its
 * signals repeat the scene's requests, plus clicked from the view itself.
 */
#pragma once

// The storyboard strip at the bottom of the editor window: a graphics view
// over its own StoryBoardScene, and the source of the strip's look. The
// style sheet sets the look through the properties below; the view holds no
// model of its own and forwards the story, the files to add and the editing
// commands to the scene.

#include "application/storyboard/StoryBoardStyle.h"

#include <QGraphicsView>
#include <QList>
#include <QStringList>

class QAction;
class StoryBoardScene;

namespace Story {
class Object;
}

// Q_INTERFACES registers the StoryBoardStyle base with the meta-object system, and the getters
// below override its methods.
class StoryBoard : public QGraphicsView, public StoryBoardStyle
{
    Q_OBJECT
    Q_INTERFACES(StoryBoardStyle)
    Q_PROPERTY(QBrush sceneBackground READ sceneBackground WRITE setSceneBackground)
    Q_PROPERTY(int clipFooterHeight READ clipFooterHeight WRITE setClipFooterHeight)
    Q_PROPERTY(int clipMarginLeft READ clipMarginLeft WRITE setClipMarginLeft)
    Q_PROPERTY(int clipMarginRight READ clipMarginRight WRITE setClipMarginRight)
    Q_PROPERTY(int clipMarginTop READ clipMarginTop WRITE setClipMarginTop)
    Q_PROPERTY(int clipMarginBottom READ clipMarginBottom WRITE setClipMarginBottom)
    Q_PROPERTY(QBrush clipBackground READ clipBackground WRITE setClipBackground)
    Q_PROPERTY(QBrush clipBackgroundHover READ clipBackgroundHover WRITE setClipBackgroundHover)
    Q_PROPERTY(QBrush clipBackgroundSelected READ clipBackgroundSelected WRITE setClipBackgroundSelected)
    Q_PROPERTY(QBrush clipBackgroundSelectedHover READ clipBackgroundSelectedHover WRITE
            setClipBackgroundSelectedHover)
    Q_PROPERTY(QColor clipSeparatorColor READ clipSeparatorColor WRITE setClipSeparatorColor)
    Q_PROPERTY(QColor clipSeparatorColorSelected READ clipSeparatorColorSelected WRITE setClipSeparatorColorSelected)
    Q_PROPERTY(QColor markerColor READ markerColor WRITE setMarkerColor)
    Q_PROPERTY(QColor clipActiveBorderColor READ clipActiveBorderColor WRITE setClipActiveBorderColor)
    Q_PROPERTY(QColor clipPlaceholderBorderColor READ clipPlaceholderBorderColor WRITE setClipPlaceholderBorderColor)
    Q_PROPERTY(QBrush clipPlaceholderBackground READ clipPlaceholderBackground WRITE setClipPlaceholderBackground)
    Q_PROPERTY(int markerWidth READ markerWidth WRITE setMarkerWidth)
    Q_PROPERTY(QPixmap effectPixmap READ effectPixmap WRITE setEffectPixmap)
    Q_PROPERTY(QPixmap quantityPixmap READ quantityPixmap WRITE setQuantityPixmap)
    Q_PROPERTY(QString placeholderPixmapPrefix READ placeholderPixmapPrefix WRITE setPlaceholderPixmapPrefix)
    Q_PROPERTY(QPixmap transitionPixmap READ transitionPixmap WRITE setTransitionPixmap)
    Q_PROPERTY(QPixmap speedPixmap READ speedPixmap WRITE setSpeedPixmap)

public:
    // The constructor also registers the scene's resources, the keyboard shortcuts and the signal
    // forwarding.
    explicit StoryBoard(QWidget* parent = nullptr);
    ~StoryBoard() override;

    // The scene's context actions, for the action parser and the
    // availability controller.
    QList<QAction*> actions() const;
    // "*.ext" patterns of the files a drop may add.
    void setSupportedFileExtensions(QStringList patterns);

    // The view owns the scene; callers must not delete it, and it is null after the view's
    // destructor.
    StoryBoardScene* storyScene() const { return scene_; }

    // Until the style sheet sets them, the brushes are empty, the colours are invalid, the pixmaps
    // are null and the integers are 0.
    QBrush sceneBackground() const override { return sceneBackground_; }
    int clipFooterHeight() const override { return clipFooterHeight_; }
    int clipMarginLeft() const override { return clipMarginLeft_; }
    int clipMarginRight() const override { return clipMarginRight_; }
    int clipMarginTop() const override { return clipMarginTop_; }
    int clipMarginBottom() const override { return clipMarginBottom_; }
    QBrush clipBackground() const override { return clipBackground_; }
    QBrush clipBackgroundHover() const override { return clipBackgroundHover_; }
    QBrush clipBackgroundSelected() const override { return clipBackgroundSelected_; }
    QBrush clipBackgroundSelectedHover() const override { return clipBackgroundSelectedHover_; }
    QColor clipSeparatorColor() const override { return clipSeparatorColor_; }
    QColor clipSeparatorColorSelected() const override { return clipSeparatorColorSelected_; }
    QColor clipActiveBorderColor() const override { return clipActiveBorderColor_; }
    QColor clipPlaceholderBorderColor() const override { return clipPlaceholderBorderColor_; }
    QBrush clipPlaceholderBackground() const override { return clipPlaceholderBackground_; }
    QColor markerColor() const override { return markerColor_; }
    // MarkerItem draws the play marker this many view pixels wide, whatever the strip's stretch.
    int markerWidth() const override { return markerWidth_; }
    QPixmap effectPixmap() const override { return effectPixmap_; }
    QPixmap quantityPixmap() const override { return quantityPixmap_; }
    // PlaceholderItem appends a translated locale string to this prefix to build its picture path.
    QString placeholderPixmapPrefix() const override { return placeholderPixmapPrefix_; }
    // The size of this pixmap sets TransitionItem's bounding rectangle.
    QPixmap transitionPixmap() const override { return transitionPixmap_; }
    QPixmap speedPixmap() const override { return speedPixmap_; }

    // The writers only store; the style sheet sets them while polishing.
    void setSceneBackground(const QBrush& v) { sceneBackground_ = v; }
    // No setter repaints or rescales anything; new values show on the next paint.
    void setClipFooterHeight(int v) { clipFooterHeight_ = v; }
    void setClipMarginLeft(int v) { clipMarginLeft_ = v; }
    void setClipMarginRight(int v) { clipMarginRight_ = v; }
    void setClipMarginTop(int v) { clipMarginTop_ = v; }
    void setClipMarginBottom(int v) { clipMarginBottom_ = v; }
    void setClipBackground(const QBrush& v) { clipBackground_ = v; }
    void setClipBackgroundHover(const QBrush& v) { clipBackgroundHover_ = v; }
    void setClipBackgroundSelected(const QBrush& v) { clipBackgroundSelected_ = v; }
    void setClipBackgroundSelectedHover(const QBrush& v) { clipBackgroundSelectedHover_ = v; }
    void setClipSeparatorColor(const QColor& v) { clipSeparatorColor_ = v; }
    void setClipSeparatorColorSelected(const QColor& v) { clipSeparatorColorSelected_ = v; }
    void setMarkerColor(const QColor& v) { markerColor_ = v; }
    void setClipActiveBorderColor(const QColor& v) { clipActiveBorderColor_ = v; }
    void setClipPlaceholderBorderColor(const QColor& v) { clipPlaceholderBorderColor_ = v; }
    void setClipPlaceholderBackground(const QBrush& v) { clipPlaceholderBackground_ = v; }
    void setMarkerWidth(int v) { markerWidth_ = v; }
    void setEffectPixmap(const QPixmap& v) { effectPixmap_ = v; }
    void setQuantityPixmap(const QPixmap& v) { quantityPixmap_ = v; }
    void setPlaceholderPixmapPrefix(const QString& v) { placeholderPixmapPrefix_ = v; }
    void setTransitionPixmap(const QPixmap& v) { transitionPixmap_ = v; }
    void setSpeedPixmap(const QPixmap& v) { speedPixmap_ = v; }

signals:
    // Forwarded unchanged from the scene's signal of the same name.
    void playbackStartRequested(bool all = false);
    void playbackStopRequested();
    // Forwarded from the scene with its index unchanged.
    void infoRequested(int index);
    void clipPropertiesRequested();
    // Any mouse button released over the strip.
    void clicked();

public slots:
    // The scene observes the story; passing null only drops the old one.
    void setStory(const Story::Object* story);
    void addFiles(QStringList paths);
    // The shortcuts call selectAll, cutSelected, deleteSelected, nextClip and prevClip. Every slot
    // here only forwards to the scene.
    void selectAll();
    void togglePlaying();
    void playAll();
    void copySelected();
    void paste();
    void cutSelected();
    void deleteSelected();
    void nextClip();
    void prevClip();

protected:
    // Each resize makes the scene rescale its items to the new viewport.
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Wheel events are redirected to horizontal scrolling.
    void wheelEvent(QWheelEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Created in the constructor and deleted and set to null in the destructor.
    StoryBoardScene* scene_ = nullptr;
    QBrush sceneBackground_;
    // The integer style values start at 0 until the style sheet sets them.
    int clipFooterHeight_ = 0;
    int clipMarginLeft_ = 0;
    int clipMarginRight_ = 0;
    int clipMarginTop_ = 0;
    int clipMarginBottom_ = 0;
    QBrush clipBackground_;
    QBrush clipBackgroundHover_;
    QBrush clipBackgroundSelected_;
    QBrush clipBackgroundSelectedHover_;
    QColor clipSeparatorColor_;
    QColor clipSeparatorColorSelected_;
    QColor clipActiveBorderColor_;
    QColor clipPlaceholderBorderColor_;
    QBrush clipPlaceholderBackground_;
    QColor markerColor_;
    int markerWidth_ = 0;
    QPixmap effectPixmap_;
    QPixmap quantityPixmap_;
    QString placeholderPixmapPrefix_;
    QPixmap transitionPixmap_;
    QPixmap speedPixmap_;
};

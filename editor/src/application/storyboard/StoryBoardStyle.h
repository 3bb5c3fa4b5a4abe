#pragma once

// The look of the storyboard strip: every colour, brush, margin and picture
// the scene and its items paint with. The storyboard view answers these from
// the properties the application's style sheet sets.

#include <QBrush>
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QtPlugin>

class StoryBoardStyle
{
public:
    virtual QBrush sceneBackground() const = 0;
    // Pixels.
    virtual int clipFooterHeight() const = 0;
    virtual int clipMarginLeft() const = 0;
    virtual int clipMarginRight() const = 0;
    virtual int clipMarginTop() const = 0;
    virtual int clipMarginBottom() const = 0;
    virtual QBrush clipBackground() const = 0;
    virtual QBrush clipBackgroundHover() const = 0;
    virtual QBrush clipBackgroundSelected() const = 0;
    virtual QBrush clipBackgroundSelectedHover() const = 0;
    virtual QColor clipSeparatorColor() const = 0;
    virtual QColor clipSeparatorColorSelected() const = 0;
    virtual QColor clipActiveBorderColor() const = 0;
    virtual QColor clipPlaceholderBorderColor() const = 0;
    virtual QBrush clipPlaceholderBackground() const = 0;
    virtual QColor markerColor() const = 0;
    // Pixels.
    virtual int markerWidth() const = 0;
    virtual QPixmap effectPixmap() const = 0;
    virtual QPixmap quantityPixmap() const = 0;
    // The empty strip's picture is this prefix followed by the locale's name.
    virtual QString placeholderPixmapPrefix() const = 0;
    virtual QPixmap transitionPixmap() const = 0;
    virtual QPixmap speedPixmap() const = 0;

protected:
    // Never deleted through the interface.
    ~StoryBoardStyle() = default;
};

Q_DECLARE_INTERFACE(StoryBoardStyle, "StoryBoardStyle")

// The player's picture: frames arrive on the engine's thread, are scaled to
// the widget (keeping their aspect) and painted on the GUI thread, with the
// area around the picture in the background colour.
#pragma once

#include <Zolvex/Player/Player.h>

#include <QColor>
#include <QImage>
#include <QWidget>

#include <mutex>

namespace Zolvex {
namespace Player {

class VideoPlaybackOpenglWidget : public QWidget
{
    Q_OBJECT
public:
    enum ViewResizeMode
    {
        // The whole picture, as large as fits, centred.
        RESIZE_FIT = 0,
        // The picture fills the widget, its aspect given up.
        RESIZE_STRETCH = 1
    };

    explicit VideoPlaybackOpenglWidget(QWidget* parent = nullptr);
    ~VideoPlaybackOpenglWidget() override;

    void SetResizeMode(ViewResizeMode mode);
    ViewResizeMode GetResizeMode() const;
    void SetBackgroundColor(const QColor& color);
    QColor GetBackgroundColor() const;

    // The renderer the engine (or a proxy) draws through; it outlives the
    // widget harmlessly.
    boost::intrusive_ptr<IVideoRenderer> GetRenderer() const;

    // The picture as it is painted now (scaled), for checks and snapshots.
    QImage GetCurrentPicture() const;

signals:
    // A new picture waits to be painted.
    void updateRequired();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Renderer;
    friend class Renderer;

    void Deliver(const QImage& picture);
    QRect PictureRect(const QSize& picture) const;

    boost::intrusive_ptr<Renderer> m_renderer;
    mutable std::mutex m_mutex;
    QImage m_picture;
    QColor m_background = Qt::black;
    ViewResizeMode m_mode = RESIZE_FIT;
    QSize m_size;
};

} // namespace Player
} // namespace Zolvex

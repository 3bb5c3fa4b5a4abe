#pragma once

// The editor's preview area. It owns a video output connected to its
// picture frame, shows one playback on one of four pages (empty, sound only,
// picture, loading) and toggles full screen on a double click, Escape or
// closing the full-screen window.

#include "Connection/View.h"
#include "Device/View.h"
#include "Playback/View.h"

#include <QColor>
#include <QFrame>
#include <QWidget>

class QTimer;
class Ui_PlayerView;

class PlayerView : public QWidget,
                   Playback::View,
                   Device::View<Device::Output<Media::Video>>,
                   Connection::View<Device::Output<Media::Video>, QFrame>
{
    Q_OBJECT
    Q_PROPERTY(QColor paddingColor READ paddingColor WRITE setPaddingColor DESIGNABLE true)

public:
    explicit PlayerView(QWidget* parent = nullptr);
    ~PlayerView() override;

    QColor paddingColor() const;
    void setPaddingColor(const QColor& color);

    // The view's own output, for the transport bar.
    const Device::Output<Media::Video>* videoOutput() const { return &output; }
    const Playback::Object* playback() const { return shown; }
    int currentPage() const;
    Ui_PlayerView* form() const { return ui; }

public slots:
    void setPlayback(const Playback::Object* playback);

private slots:
    void toggleFullScreen();
    void fixFocus();
    void showLoadingPage();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

    void outputChanged() override { updateView(); }
    void playbackChanged() override { updateView(); }
    void playbackRemoved() override;

private:
    typedef Message::View<Device::Output<Media::Video>> OutputRecords;
    typedef Connection::View<Device::Output<Media::Video>, QFrame> Frames;

    void updateView();

    Ui_PlayerView* ui;
    QTimer* loadingTimer;
    QTimer* focusTimer = nullptr;
    const Playback::Object* shown = nullptr;
    Device::Output<Media::Video> output;
};

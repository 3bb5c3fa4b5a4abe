/*
 * PlayerView registers its video output with the message records, connects it to the picture
 * frame, and picks one of four stacked pages whenever the output or the observed playback changes.
 * A single-shot timer delays the loading page by one second while the playback waits. A repeating
 * half-second timer moves focus to the view's top-level widget while the frame, shown as its own
 * full-screen window, is active. Double clicks, Escape and closing on the frame queue a
 * full-screen toggle, which only writes the output record; the page follows on the next
 * updateView.
 */
#include "application/player/PlayerView.h"

#include "application/player/PlayerViewForm.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

PlayerView::PlayerView(QWidget* parent)
    : Message::Details::Agent("PlayerView")
    , QWidget(parent)
    , ui(new Ui_PlayerView)
    , loadingTimer(new QTimer(this))
{
    ui->setupUi(this);
    // The output is registered before Frames connects it to the frame, and the destructor undoes
    // the two steps in the reverse order.
    OutputRecords::doAdd(&output, true);
    Frames::addConnection(&output, ui->playerContainer);
    // The filter lets the view see double clicks, Escape and Close on the frame, also while the
    // frame is a window of its own.
    ui->playerContainer->installEventFilter(this);
    // No playback is shown yet, so this selects the empty page 0.
    updateView();
    focusTimer = new QTimer(this);
    // Focus is polled every 500 ms instead of being set in answer to an event.
    focusTimer->start(500);
    connect(focusTimer, SIGNAL(timeout()), this, SLOT(fixFocus()));
    loadingTimer->setInterval(1000);
    loadingTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; "Loading" means a full second.
    loadingTimer->setTimerType(Qt::PreciseTimer);
    connect(loadingTimer, SIGNAL(timeout()), this, SLOT(showLoadingPage()));
}

PlayerView::~PlayerView()
{
    // The filter goes first, so no frame event reaches a view that is being torn down.
    ui->playerContainer->removeEventFilter(this);
    Frames::removeConnection(&output, ui->playerContainer);
    OutputRecords::doRemove(&output);
    // The playback is forgotten only while still observed; playbackRemoved may already have
    // cleared shown.
    if (shown && Playback::View::playbackIsObserved(shown))
        Playback::View::playbackForget(shown);
    shown = nullptr;
    // In full screen the frame is a window of its own.
    if (!ui->playerContainer->parent())
        ui->playerContainer->deleteLater();
    // With ui null, updateView, fixFocus, eventFilter and changeEvent all return early if they are
    // reached during teardown.
    delete ui;
    ui = nullptr;
}

int PlayerView::currentPage() const
{
    return ui->playerStackedWidget->currentIndex();
}

QColor PlayerView::paddingColor() const
{
    return QColor(QRgb(output.paddingColor));
}

void PlayerView::setPaddingColor(const QColor& color)
{
    auto chain = OutputRecords::change(&output);
    chain->paddingColor = color.rgba();
}

void PlayerView::setPlayback(const Playback::Object* playback)
{
    // The old playback is forgotten before the new one is observed, so the view follows at most
    // one playback.
    if (shown && Playback::View::playbackIsObserved(shown))
        Playback::View::playbackForget(shown);
    // A null playback leaves the output's playback field as it was; only shown becomes null, which
    // sends the view to the empty page.
    if (playback) {
        auto chain = OutputRecords::change(&output);
        chain->playback = playback;
    }
    shown = playback;
    updateView();
    if (playback)
        Playback::View::playbackObserve(playback);
}

void PlayerView::playbackRemoved()
{
    // No playbackForget here: the playback is already gone, so only the page is updated.
    shown = nullptr;
    updateView();
}

void PlayerView::updateView()
{
    if (!ui)
        return;
    // Page 0 covers full screen, where the frame is elsewhere, no playback, and a playback with
    // neither video nor audio.
    if (output.fullScreen || !shown || (!shown->video && !shown->audio)) {
        ui->playerStackedWidget->setCurrentIndex(0);
        return;
    }
    // While waiting, the current page stays and the timer is not restarted, so the loading page
    // appears one second after the first waiting update, not after the latest one.
    if (shown->isWaiting) {
        if (!loadingTimer->isActive())
            loadingTimer->start();
        return;
    }
    // Stopping the timer keeps a late timeout from covering a playback that is already ready.
    loadingTimer->stop();
    // Page 2 holds the frame; page 1 is for sound only, for example a playback with audio and no
    // video.
    ui->playerStackedWidget->setCurrentIndex(shown->video ? 2 : 1);
}

void PlayerView::showLoadingPage()
{
    ui->playerStackedWidget->setCurrentIndex(3);
}

void PlayerView::toggleFullScreen()
{
    auto chain = OutputRecords::change(&output);
    chain->fullScreen = !output.fullScreen;
}

void PlayerView::fixFocus()
{
    // Focus is only moved while the frame's full-screen window is the active window.
    if (!ui || QApplication::activeWindow() != ui->playerContainer)
        return;
    QWidget* top = this;
    // The loop climbs to the view's top-level widget, which then takes the focus.
    while (top->parentWidget())
        top = top->parentWidget();
    top->setFocus(Qt::OtherFocusReason);
}

bool PlayerView::eventFilter(QObject* object, QEvent* event)
{
    if (ui && object == ui->playerContainer) {
        bool toggle = false;
        switch (event->type()) {
        case QEvent::Close:
            // Closing the full-screen window toggles back; a Close while the frame is embedded
            // does nothing.
            toggle = output.fullScreen;
            break;
        case QEvent::KeyPress:
            // Escape only leaves full screen; it never enters it.
            toggle = output.fullScreen && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
            break;
        case QEvent::MouseButtonDblClick:
            // A double click toggles in both directions.
            toggle = true;
            break;
        default:
            break;
        }
        if (toggle)
            QTimer::singleShot(0, this, SLOT(toggleFullScreen()));
    }
    // The base class returns false here, so the frame still receives every event, including the
    // ones that toggled.
    return QWidget::eventFilter(object, event);
}

void PlayerView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && ui)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}

/*
 * Shows two status-area icons, stop and pause, while a recording runs, and turns clicks on them
 * into the owner's callbacks. The outer object keeps the text and capture state at all times, and
 * creates the icons (inside Impl) only between Show and Hide. Show builds an Impl and applies the
 * stored text and state, so values set while hidden take effect once the icons appear. The pause
 * icon's image and click action both follow the capture state: pause while recording, resume while
 * paused.
 */
#include "UI/TrayMenu/CaptureTrayMenu.h"

#include <QIcon>
#include <QSystemTrayIcon>

#include <boost/function.hpp>

namespace Zolvex {
namespace Pindrel {

namespace {

// Qt resource paths; the pause item alternates between the pause and the record image.
const char* const ICON_STOP = ":/TrayMenu/stop.png";
const char* const ICON_PAUSE = ":/TrayMenu/pause.png";
const char* const ICON_RECORD = ":/TrayMenu/record.png";

// An empty boost::function tests false, so a click with no callback set does nothing instead of
// throwing.
void CallIfSet(const boost::function<void()>& callback)
{
    if (callback)
        callback();
}

} // namespace

// Exists only while the items are shown.
class CaptureTrayMenu::Impl
{
public:
    // Neither icon has a Qt parent, so the destructor deletes them. The pause item gets its image
    // from the SetState(Recording) call at the end.
    explicit Impl(CaptureTrayMenu* owner) : m_owner(owner), m_stop(new QSystemTrayIcon()), m_pause(new QSystemTrayIcon())
    {
        m_stop->setIcon(QIcon(QString::fromLatin1(ICON_STOP)));
        // Every activation reason counts as a click. The lambdas capture this, but the connections
        // end when the icons are deleted in ~Impl, so no click reaches a destroyed Impl.
        QObject::connect(m_stop, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason) { StopClick(); });
        QObject::connect(m_pause, &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason) { PauseItemClick(); });
        m_stop->show();
        m_pause->show();
        SetState(Recording);
    }
    ~Impl()
    {
        delete m_pause;
        delete m_stop;
    }

    void SetTitle(const QString& title) { m_stop->setToolTip(title); }
    QString Title() const { return m_stop->toolTip(); }

    // The owner's callback is read when the click happens, not when the state is set, so callbacks
    // assigned after Show are still used. Example: Paused gives the record image and a click that
    // calls resumeCallback.
    void SetState(CaptureState state)
    {
        switch (state) {
        case Recording:
            m_pauseIcon = QString::fromLatin1(ICON_PAUSE);
            m_pauseClick = [this]() { CallIfSet(m_owner->pauseCallback); };
            break;
        case Paused:
            m_pauseIcon = QString::fromLatin1(ICON_RECORD);
            m_pauseClick = [this]() { CallIfSet(m_owner->resumeCallback); };
            break;
        // An unknown value returns before setIcon, keeping the previous image and click action.
        default:
            return;
        }
        m_pause->setIcon(QIcon(m_pauseIcon));
    }
    QString PauseIcon() const { return m_pauseIcon; }

    void StopClick() { CallIfSet(m_owner->stopCallback); }
    void PauseItemClick() { CallIfSet(m_pauseClick); }

private:
    CaptureTrayMenu* m_owner;
    QSystemTrayIcon* m_stop;
    QSystemTrayIcon* m_pause;
    QString m_pauseIcon;
    boost::function<void()> m_pauseClick;
};

// Starts hidden, with the Recording state and empty text.
CaptureTrayMenu::CaptureTrayMenu() : m_impl(nullptr), m_state(Recording), m_text() {}

CaptureTrayMenu::~CaptureTrayMenu()
{
    Hide();
}

void CaptureTrayMenu::Show()
{
    // A second Show keeps the existing icons; it does not re-create them or re-apply the text.
    if (m_impl)
        return;
    m_impl = new Impl(this);
    m_impl->SetTitle(QString::fromStdString(m_text));
    m_impl->SetState(m_state);
}

void CaptureTrayMenu::Hide()
{
    // Deleting a null pointer does nothing, so Hide can be called repeatedly and from the
    // destructor.
    delete m_impl;
    m_impl = nullptr;
}

void CaptureTrayMenu::SetText(const std::string& text)
{
    // A leading space is added, so "00:12" is stored and shown as " 00:12", and GetText returns it
    // with the space.
    m_text = " " + text;
    if (m_impl)
        m_impl->SetTitle(QString::fromStdString(m_text));
}

void CaptureTrayMenu::SetCaptureState(CaptureState state)
{
    m_state = state;
    if (m_impl)
        m_impl->SetState(state);
}

QString CaptureTrayMenu::StopItemTitle() const
{
    return m_impl ? m_impl->Title() : QString();
}

QString CaptureTrayMenu::PauseItemIconPath() const
{
    return m_impl ? m_impl->PauseIcon() : QString();
}

// While hidden there is no Impl, so both simulated clicks do nothing.
void CaptureTrayMenu::ClickStop()
{
    if (m_impl)
        m_impl->StopClick();
}

void CaptureTrayMenu::ClickPause()
{
    if (m_impl)
        m_impl->PauseItemClick();
}

} // namespace Pindrel
} // namespace Zolvex

#include "application/util/Update.h"

#include "application/Settings/Settings.h"

#include <Zolvex/App/Application.h>
#include <Zolvex/App/UpdateManager.h>

#include <QPointer>
#include <QWidget>

namespace Update {

namespace {

// Lives from autoCheck to the application's first request, as a child of
// the window. The check runs only for that request: a window being
// destroyed takes the handler with it and no check starts over it.
class CheckForUpdatesHandler : public QObject
{
public:
    explicit CheckForUpdatesHandler(QWidget* window)
        : QObject(window)
        , window(window)
    {
    }

    void run()
    {
        if (done || !window)
            return;
        done = true;
        Zolvex::App::UpdateManager::CheckForUpdates(window, true, QList<Zolvex::App::IUpdateManagerObserver*>());
        deleteLater();
    }

private:
    QPointer<QWidget> window;
    bool done = false;
};

} // namespace

void autoCheck(QWidget* window)
{
    // Without an update feed nothing is checked.
    if (!window || !Settings::checkForUpdates() || !available())
        return;
    Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    if (!app)
        return;
    auto* handler = new CheckForUpdatesHandler(window);
    QObject::connect(app, &Zolvex::App::Application::AutoUpdateCheckRequested, handler,
                     &CheckForUpdatesHandler::run);
}

bool available()
{
    return Zolvex::App::UpdateManager::HasFeed();
}

void check(QWidget* window)
{
    Zolvex::App::UpdateManager::CheckForUpdates(window, false, QList<Zolvex::App::IUpdateManagerObserver*>());
}

} // namespace Update

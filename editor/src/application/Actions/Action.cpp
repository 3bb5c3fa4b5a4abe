/*
 * Hands menus, actions and buttons to the running application's action parser, and connects a
 * receiver to the application's project-open requests. Every function looks the application up
 * first and does nothing, or returns false, when there is no application or it has no parser.
 */
#include "application/Actions/Action.h"

#include "application/Application/Application.h"

#include <Zolvex/App/ActionParser.h>

namespace {

// The parser of the running editor, or none (then nothing is parsed).
Zolvex::App::ActionParser* parser()
{
    Application* app = Application::instance();
    // An application that has no action parser also yields null.
    return app ? app->actionParser() : nullptr;
}

} // namespace

namespace Action {

void parse(QMenuBar* menuBar)
{
    if (Zolvex::App::ActionParser* p = parser())
        p->parseMenuBar(menuBar);
}

void parse(QMenu* menu)
{
    if (Zolvex::App::ActionParser* p = parser())
        p->parseMenu(menu);
}

void parse(QAction* action)
{
    if (Zolvex::App::ActionParser* p = parser())
        p->parseAction(action);
}

void parse(QList<QAction*> actions)
{
    if (Zolvex::App::ActionParser* p = parser())
        p->parseActions(actions);
}

void parse(QAbstractButton* button)
{
    if (Zolvex::App::ActionParser* p = parser())
        p->parseButton(button);
}

void update()
{
    if (Zolvex::App::ActionParser* p = parser())
        p->update();
}

} // namespace Action

namespace Project {

bool registerProjectLoader(QObject* receiver, const char* member)
{
    Application* app = Application::instance();
    if (!app)
        return false;
    // SIGNAL() passes the signature as text, so the receiver's member must take a QString or no
    // argument for the connection to be made.
    return QObject::connect(app, SIGNAL(openProjectRequested(QString)), receiver, member);
}

} // namespace Project

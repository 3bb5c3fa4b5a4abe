/*
 * Keeps one QAction per recent project path, in the order Filesystem::recentProjects returns, and
 * puts that list into every menu given to handleMenu. Triggering an entry goes through the
 * QSignalMapper, which maps the action back to its path and emits projectSelected with it.
 * updateActions matches the actions to the stored list, then refills every remembered menu. A menu
 * is forgotten through removeMenu when it is destroyed.
 */
#include "application/Actions/RecentProjectsActionHandler.h"

#include "application/util/RecentLists.h"

#include <QMap>
#include <QSignalMapper>

const QString RECENT_PROJECTS_TAG = QStringLiteral("recentProjects");

RecentProjectsActionHandler::RecentProjectsActionHandler(QObject* parent)
    : Zolvex::App::AbstractActionHandler(parent)
    , mapper(new QSignalMapper(this))
{
    addTag(RECENT_PROJECTS_TAG);
    // mappedString carries the path given to setMapping, so projectSelected receives the chosen
    // entry's path.
    connect(mapper, &QSignalMapper::mappedString, this,
            &RecentProjectsActionHandler::projectSelected);
    // Built once here, so a menu handled before the first update already gets the entries.
    updateActions();
}

RecentProjectsActionHandler::~RecentProjectsActionHandler()
{
    // Drops every connection from each remembered menu to this handler, including the destroyed
    // one made in handleMenu.
    for (QMenu* menu : menus)
        disconnect(menu, nullptr, this, nullptr);
    menus.clear();
}

void RecentProjectsActionHandler::handleMenu(QMenu* menu)
{
    if (!menu)
        return;
    menus.append(menu);
    // UniqueConnection keeps a menu handed over twice from getting two destroyed connections,
    // though the list holds it twice.
    connect(menu, &QObject::destroyed, this, &RecentProjectsActionHandler::removeMenu, Qt::UniqueConnection);
    // Whatever the menu held before is replaced by exactly the recent entries.
    menu->clear();
    menu->addActions(actions);
}

void RecentProjectsActionHandler::removeMenu(QObject* menu)
{
    // Compared as objects: by now the menu is no longer a QMenu.
    for (int i = menus.size() - 1; i >= 0; --i)
        if (static_cast<QObject*>(menus[i]) == menu)
            menus.removeAt(i);
}

void RecentProjectsActionHandler::update()
{
    updateActions();
}

void RecentProjectsActionHandler::updateActions()
{
    const QStringList list = Filesystem::recentProjects();

    // Keyed by the path stored in each action's data, so a path still listed keeps its existing
    // action object.
    QMap<QString, QAction*> index;
    for (QAction* action : actions)
        index[action->data().toString()] = action;

    for (const QString& path : list) {
        if (index.contains(path))
            continue;
        QAction* action = new QAction(path, this);
        action->setData(path);
        index[path] = action;
        // The cast selects the argument-less map() overload, which the mapper resolves through the
        // action as sender.
        connect(action, &QAction::triggered, mapper, static_cast<void (QSignalMapper::*)()>(&QSignalMapper::map));
        mapper->setMapping(action, path);
    }
    // keys() returns a copy, so taking entries out of the index inside this loop is allowed.
    for (const QString& path : index.keys()) {
        if (list.contains(path))
            continue;
        QAction* gone = index.take(path);
        // The mapping is removed before the delete, so the mapper keeps no pointer to a deleted
        // action.
        mapper->removeMappings(gone);
        delete gone;
    }

    // Rebuilt in list order: stored [b, a] with old actions [a, c] reuses a, creates b, deletes c,
    // and gives b, a.
    actions.clear();
    for (const QString& path : list)
        actions.append(index.value(path));

    // A menu handed over twice is remembered twice; filling it once is enough.
    QList<QMenu*> filled;
    for (QMenu* menu : menus) {
        if (filled.contains(menu))
            continue;
        filled.append(menu);
        menu->clear();
        menu->addActions(actions);
    }
}

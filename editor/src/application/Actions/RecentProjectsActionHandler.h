#pragma once

// Fills every menu marked "recentProjects" with one entry per recent project,
// most recent first, and reports the path of a chosen entry.

#include <Zolvex/App/ActionHandlers.h>

#include <QList>
#include <QString>

class QSignalMapper;

extern const QString RECENT_PROJECTS_TAG; // "recentProjects"

class RecentProjectsActionHandler : public Zolvex::App::AbstractActionHandler
{
    Q_OBJECT
public:
    explicit RecentProjectsActionHandler(QObject* parent = nullptr);
    ~RecentProjectsActionHandler() override;

    void update() override;
    void handleMenuBar(QMenuBar*) override {}
    void handleMenu(QMenu* menu) override;
    void handleAction(QAction*) override {}
    void handleButton(QAbstractButton*) override {}

    // Rebuilds the entries from the stored list, reusing the action of a
    // path already shown, and refills every menu.
    void updateActions();

    QList<QAction*> entries() const { return actions; }

signals:
    void projectSelected(QString path);

private slots:
    void removeMenu(QObject* menu);

private:
    QList<QAction*> actions;
    QList<QMenu*> menus;
    QSignalMapper* mapper;
};

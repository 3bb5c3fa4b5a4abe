#pragma once

// The main window's way to the application's action parser, and the
// receiver of projects chosen in the recent-projects menu.

#include <QList>

class QAbstractButton;
class QAction;
class QMenu;
class QMenuBar;
class QObject;

namespace Action {

void parse(QMenuBar* menuBar);
void parse(QMenu* menu);
void parse(QAction* action);
void parse(QList<QAction*> actions);
void parse(QAbstractButton* button);
// The parser's handlers refresh what they serve (the recent projects among them).
void update();

} // namespace Action

namespace Project {

// Connects the application's openProjectRequested(QString) to the member
// (a SLOT() or SIGNAL() text) of the receiver; the result of the connection.
bool registerProjectLoader(QObject* receiver, const char* member);

} // namespace Project

#pragma once

// The editor's top-level window as far as this build has one: the title,
// the File menu with Quit, and the list of files handed over to the editor.
// It starts the first project the way the full window does (the document
// messages "prepare" and "ready"), so that a file named on the command line
// is released, but it has no storyboard yet: a handed-over file is listed,
// not imported.

#include "Message/Commands.h"
#include "Message/Publisher.h"
#include "Story/Object.h"

#include <QMainWindow>
#include <QString>

class QListWidget;

class MainWindow : public QMainWindow, public Message::Publisher<State::SaveLoad<Story::Object>>
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Restores the saved geometry and schedules the first project.
    void init();

    QStringList handedOverFiles() const;

public slots:
    void addFile(QString path);
    void checkForUpdates();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startNewProject();

    QListWidget* files = nullptr;
};

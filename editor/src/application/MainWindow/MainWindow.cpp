#include "application/MainWindow/MainWindow.h"

#include "application/Application/Application.h"
#include "application/Settings/Settings.h"
#include "application/util/Customization.h"
#include "application/util/Update.h"
#include "application/util/Workaround.h"

#include <Zolvex/App/ActionParser.h>

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

#include <glog/logging.h>

MainWindow::MainWindow(QWidget* parent)
    : Message::Details::Agent("MainWindow")
    , QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Customization::applicationName());

    QMenu* fileMenu = menuBar()->addMenu(tr("File"));
    fileMenu->setObjectName(QStringLiteral("menuFile"));
    QAction* quit = fileMenu->addAction(tr("Quit"));
    quit->setObjectName(QStringLiteral("actionQuit"));
    quit->setProperty("hotkeyTag", QStringLiteral("quit"));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QMenu* helpMenu = menuBar()->addMenu(tr("Help"));
    helpMenu->setObjectName(QStringLiteral("menuHelp"));
    QAction* update = helpMenu->addAction(tr("Check for Updates..."));
    update->setObjectName(QStringLiteral("actionCheckForUpdates"));
    connect(update, &QAction::triggered, this, &MainWindow::checkForUpdates);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* caption = new QLabel(tr("Files handed over to the editor:"), central);
    files = new QListWidget(central);
    files->setObjectName(QStringLiteral("handedOverFiles"));
    layout->addWidget(caption);
    layout->addWidget(files);
    setCentralWidget(central);
    resize(800, 500);

    if (Application* app = Application::instance())
        if (Zolvex::App::ActionParser* parser = app->actionParser())
            parser->parseMenuBar(menuBar());

    Workaround::Ui::apply(this);
    Update::autoCheck(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::init()
{
    const QByteArray geometry = Settings::mainWindowGeometry();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    QTimer::singleShot(0, this, &MainWindow::startNewProject);
}

void MainWindow::startNewProject()
{
    // No story exists before the story controller does; the messages still
    // mark the start and the end of setting up the first project.
    const Story::Object* story = nullptr;
    publish(State::SaveLoad<Story::Object>(story, nullptr, State::SaveLoad<Story::Object>::create),
            Message::commandLevel);
    publish(State::SaveLoad<Story::Object>(story, nullptr, State::SaveLoad<Story::Object>::ready),
            Message::commandLevel);
}

void MainWindow::addFile(QString path)
{
    LOG(INFO) << "File handed over: " << path.toStdString();
    files->addItem(path);
    // Whoever handed it over expects to see the editor.
    raise();
    activateWindow();
}

QStringList MainWindow::handedOverFiles() const
{
    QStringList paths;
    for (int i = 0; i < files->count(); ++i)
        paths << files->item(i)->text();
    return paths;
}

void MainWindow::checkForUpdates()
{
    Update::check(this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    Settings::setMainWindowGeometry(saveGeometry());
    event->accept();
}

/*
 * Offers five editor views to Qt Designer as custom widgets in the "Dorun Views" group, each
 * wrapped in a DorunWidget that holds its name, include folder, icon and group. A
 * PlaybackController made with the collection takes in the playback records these widgets add. The
 * exported C functions describe the plugin and hand out one shared collection.
 */
#include "application/designer/DorunWidgetCollection.h"

#include "application/panels/EditPanel.h"
#include "application/panels/WorkspaceWidget.h"
#include "application/player/PlayerControlPanel.h"
#include "application/player/PlayerView.h"
#include "application/storyboard/StoryBoard.h"

#include <QLibraryInfo>
#include <QPointer>

const QString DorunWidgetCollection::groupName = QStringLiteral("Dorun Views");

DorunWidget::DorunWidget(QString name, QString folder, QIcon icon, QString group, bool isContainer)
    : QObject(nullptr)
    , widgetIcon(std::move(icon))
    , container(isContainer)
    , widgetName(std::move(name))
    , includeFolder(std::move(folder))
    , widgetGroup(std::move(group))
{
}

DorunWidget::~DorunWidget() = default;

QString DorunWidget::includeFile() const
{
    const QString file = widgetName + QStringLiteral(".h");
    // Example: the name StoryBoard gives StoryBoard.h with no folder, and views/StoryBoard.h with
    // the folder views.
    return includeFolder.isEmpty() ? file : includeFolder + QLatin1Char('/') + file;
}

void DorunWidget::initialize(QDesignerFormEditorInterface*)
{
    // The method only records that initialize ran; later calls change nothing.
    if (!initialized)
        initialized = true;
}

PlaybackController::PlaybackController(QObject* parent)
    : Message::Details::Agent("FakePlaybackController")
    , QObject(parent)
{
    // Every playback record a widget adds is taken in and answered.
    Message::View<Playback::Object>::subscribeOwnerAdder();
}

PlaybackController::~PlaybackController() = default;

DorunWidgetCollection::DorunWidgetCollection(QObject* parent)
    : QObject(parent)
{
    // The controller is parented to the collection, so it lives and dies with it; no pointer to it
    // is kept.
    new PlaybackController(this);
    auto entry = [](DorunWidget* widget) { return static_cast<QDesignerCustomWidgetInterface*>(widget); };
    entries << entry(new DorunWidget::Typed<StoryBoard>("StoryBoard", QString(), QIcon(), groupName, false))
            << entry(new DorunWidget::Typed<PlayerControlPanel>("PlayerControlPanel", QString(), QIcon(), groupName, false))
            << entry(new DorunWidget::Typed<PlayerView>("PlayerView", QString(), QIcon(), groupName, false))
            << entry(new DorunWidget::Typed<EditPanel>("EditPanel", QString(), QIcon(), groupName, false))
            << entry(new DorunWidget::Typed<WorkspaceWidget>("WorkspaceWidget", QString(), QIcon(), groupName, false));
}

// The entries are not the collection's to delete.
DorunWidgetCollection::~DorunWidgetCollection() = default;

extern "C" {

const char* qt_plugin_query_verification_data()
{
    // The text is static so the pointer returned below stays valid after the call; the build key
    // comes from QLibraryInfo::build().
    static const QByteArray text = QByteArrayLiteral("pattern=QT_PLUGIN_VERIFICATION_DATA\n"
                                                     "version=4.8.5\n"
                                                     "debug=false\n"
                                                     "buildkey=")
                                   + QByteArray(QLibraryInfo::build());
    return text.constData();
}

QObject* qt_plugin_instance()
{
    // QPointer turns null if the collection is deleted, so the next call builds a new one instead
    // of returning a dangling pointer.
    static QPointer<QObject> instance;
    if (!instance)
        instance = new DorunWidgetCollection;
    return instance;
}
}

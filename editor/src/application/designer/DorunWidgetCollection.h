#pragma once

// The editor's main views for Qt Designer's widget box, in one group. Inside
// Designer no playback controller exists, so the collection brings one that
// only carries the player widgets' playback records back to them.

#include "Connection/Synchronizer.h"
#include "Playback/View.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class DorunWidget : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)
public:
    template <class T>
    class Typed;

    DorunWidget(QString name, QString includeFolder, QIcon icon, QString group, bool container);
    ~DorunWidget() override;

    QString name() const override { return widgetName; }
    QString group() const override { return widgetGroup; }
    QString toolTip() const override { return widgetName; }
    QString whatsThis() const override { return widgetName; }
    QString includeFile() const override;
    QIcon icon() const override { return widgetIcon; }
    bool isContainer() const override { return container; }
    bool isInitialized() const override { return initialized; }
    void initialize(QDesignerFormEditorInterface* core) override;

private:
    QIcon widgetIcon;
    bool initialized = false;
    bool container;
    QString widgetName;
    QString includeFolder;
    QString widgetGroup;
    Connection::Synchronizer synchronizer;
};

template <class T>
class DorunWidget::Typed : public DorunWidget
{
public:
    using DorunWidget::DorunWidget;
    QWidget* createWidget(QWidget* parent) override { return new T(parent); }
};

// Answers the playback records that player widgets add, change and remove.
class PlaybackController : public QObject, public Playback::View
{
public:
    explicit PlaybackController(QObject* parent);
    ~PlaybackController() override;
};

class DorunWidgetCollection : public QObject, public QDesignerCustomWidgetCollectionInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)
public:
    explicit DorunWidgetCollection(QObject* parent = nullptr);
    ~DorunWidgetCollection() override;

    QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return entries; }

    static const QString groupName; // "Dorun Views"

private:
    QList<QDesignerCustomWidgetInterface*> entries;
};

extern "C" {
// The plug-in's verification text and its collection, as a plug-in host asks.
Q_DECL_EXPORT const char* qt_plugin_query_verification_data();
Q_DECL_EXPORT QObject* qt_plugin_instance();
}

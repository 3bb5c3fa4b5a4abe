// Walks menu bars, menus, actions and buttons and hands each object that
// carries one of a handler's tags (as a dynamic property) to that handler.
#pragma once

#include <Zolvex/App/ActionHandlers.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <string>

namespace Zolvex {
namespace App {

class LookAndFeelManager;

class ActionParser : public QObject
{
    Q_OBJECT
public:
    explicit ActionParser(QObject* parent = nullptr);
    ~ActionParser() override;

    // The parser keeps the handler; one without a parent becomes its child.
    void addHandler(AbstractHandler* handler);
    QList<AbstractHandler*> handlers() const;

    void parseMenuBar(QMenuBar* menuBar);
    void parseMenu(QMenu* menu);
    void parseAction(QAction* action);
    void parseActions(const QList<QAction*>& actions);
    void parseButton(QAbstractButton* button);

    // Asks every handler to refresh what it serves.
    void update();

private:
    void dispatch(QObject* object);

    QList<QPointer<AbstractHandler>> m_handlers;
};

// "platformTag": keeps what belongs to this platform ("win" and untagged),
// hides what belongs to the other ("mac"); "macSpecificTag" items are the
// other platform's application actions and are hidden too.
class PlatformActionHandler : public AbstractActionHandler
{
    Q_OBJECT
public:
    explicit PlatformActionHandler(QObject* parent = nullptr);

    void handleMenuBar(QMenuBar*) override {}
    void handleMenu(QMenu* menu) override;
    void handleAction(QAction* action) override;
    void handleButton(QAbstractButton* button) override;

    static bool BelongsHere(const QObject* object);
};

// "lafMenu" = "locale": fills the menu with one checkable action per
// language; choosing one applies it and emits localeChanged.
class LookAndFeelActionHandler : public AbstractActionHandler
{
    Q_OBJECT
public:
    explicit LookAndFeelActionHandler(boost::shared_ptr<LookAndFeelManager> manager, QObject* parent = nullptr);

    void setMoreLanguagesAvailable(bool available);

    void handleMenuBar(QMenuBar*) override {}
    void handleMenu(QMenu* menu) override;
    void handleAction(QAction*) override {}
    void handleButton(QAbstractButton*) override {}
    void update() override;

signals:
    void localeChanged(std::string locale);

private:
    void fill(QMenu* menu);
    void choose(const std::string& locale);

    boost::shared_ptr<LookAndFeelManager> m_manager;
    QList<QPointer<QMenu>> m_menus;
    bool m_moreLanguages = false;
};

// "linkTag": triggering the action opens the address that the link function
// gives for the tag's value, in the desktop's browser.
class LinksActionHandler : public AbstractActionHandler
{
    Q_OBJECT
public:
    typedef boost::function<QString(QString)> LinkFunction;

    explicit LinksActionHandler(QObject* parent = nullptr);

    void setLinkFunction(const LinkFunction& function);

    void handleMenuBar(QMenuBar*) override {}
    void handleMenu(QMenu*) override {}
    void handleAction(QAction* action) override;
    void handleButton(QAbstractButton* button) override;

    // The address for a tag, or empty.
    QString resolve(const QString& tag) const;

private:
    void open(const QString& tag) const;

    LinkFunction m_function;
};

} // namespace App
} // namespace Zolvex

/*
 * Walks menu bars, menus, actions and buttons and hands each object to every handler that
 * recognizes one of its dynamic properties (tags). The hotkey handler sets shortcuts from a table
 * by "hotkeyTag". The platform handler hides entries marked for mac. The look-and-feel handler
 * fills "locale" menus with languages and switches locale. The links handler binds entries to
 * addresses from a link function and opens them through OpenUrl. The parser adopts handlers that
 * have no parent and keeps them by QPointer, so destroyed handlers drop out; update() runs every
 * live handler's update, for example refilling locale menus.
 */
#include <Zolvex/App/ActionParser.h>
#include <Zolvex/App/LookAndFeelManager.h>

#include <QActionGroup>

#include <algorithm>
#include <vector>
#include <Zolvex/Util/Utils.h>
#include <QApplication>
#include <QUrl>
#include <glog/logging.h>

namespace Zolvex {
namespace App {

namespace {

// Maps the "hotkeyContextTag" text to a shortcut context. Any other value, including an absent
// property (read as an empty string), keeps the fallback, which updateHotkey passes as the
// action's current context.
Qt::ShortcutContext ContextFor(const QVariant& tag, Qt::ShortcutContext fallback)
{
    const QString t = tag.toString();
    if (t == QLatin1String("application"))
        return Qt::ApplicationShortcut;
    if (t == QLatin1String("window"))
        return Qt::WindowShortcut;
    if (t == QLatin1String("widget"))
        return Qt::WidgetShortcut;
    return fallback;
}

} // namespace

// Hotkeys.

void HotkeyActionHandler::handleMenuBar(QMenuBar*) {}

void HotkeyActionHandler::handleMenu(QMenu* menu)
{
    // A menu's own hotkey belongs to its menu action.
    if (menu && menu->menuAction() && !menu->menuAction()->property("hotkeyTag").isValid())
        menu->menuAction()->setProperty("hotkeyTag", menu->property("hotkeyTag"));
    if (menu)
        handleAction(menu->menuAction());
}

// The contains check registers each tagged action once and connects its destroyed signal once, so
// the action is unregistered when deleted; the hotkey itself is reapplied on every call. Untagged
// actions are ignored.
void HotkeyActionHandler::handleAction(QAction* action)
{
    if (!action || !action->property("hotkeyTag").isValid())
        return;
    if (!actions().contains(action)) {
        registerAction(action);
        connect(action, &QObject::destroyed, this, [this, action]() { unregisterAction(action); });
    }
    updateHotkey(action);
}

void HotkeyActionHandler::handleButton(QAbstractButton* button)
{
    if (!button)
        return;
    // A button holds a single shortcut, so only the first sequence is used; with an empty list the
    // button's shortcut stays as it is.
    const QList<QKeySequence> keys = hotkeys(button->property("hotkeyTag").toString());
    if (!keys.isEmpty())
        button->setShortcut(keys.first());
}

void HotkeyActionHandler::updateHotkey(QAction* action)
{
    if (!action)
        return;
    const QString tag = action->property("hotkeyTag").toString();
    const HotkeyTable table = hotkeyTable();
    // A tag missing from the table leaves the action's shortcuts and context untouched rather than
    // clearing them.
    if (!table.contains(tag))
        return;
    action->setShortcuts(table.value(tag));
    action->setShortcutContext(ContextFor(action->property("hotkeyContextTag"), action->shortcutContext()));
}

// Parser.

ActionParser::ActionParser(QObject* parent) : QObject(parent) {}

ActionParser::~ActionParser() = default;

void ActionParser::addHandler(AbstractHandler* handler)
{
    if (!handler)
        return;
    // Handlers without a parent become owned by the parser; those with one keep their owner.
    if (!handler->parent())
        handler->setParent(this);
    m_handlers.append(handler);
}

// Entries whose handler was destroyed read as null through their QPointer and are left out.
QList<AbstractHandler*> ActionParser::handlers() const
{
    QList<AbstractHandler*> result;
    for (const QPointer<AbstractHandler>& h : m_handlers)
        if (h)
            result.append(h.data());
    return result;
}

// Each handler gets the object at most once, at the first of its tags set on the object, and
// several handlers may each get the same object. Example: an action with both "linkTag" and
// "platformTag" reaches the links handler and the platform handler.
void ActionParser::dispatch(QObject* object)
{
    if (!object)
        return;
    for (AbstractHandler* handler : handlers()) {
        for (const QString& tag : handler->tags()) {
            if (object->property(tag.toLatin1().constData()).isValid()) {
                handler->handle(object);
                break;
            }
        }
    }
}

void ActionParser::parseMenuBar(QMenuBar* menuBar)
{
    if (!menuBar)
        return;
    dispatch(menuBar);
    parseActions(menuBar->actions());
}

void ActionParser::parseMenu(QMenu* menu)
{
    if (!menu)
        return;
    dispatch(menu);
    parseActions(menu->actions());
}

void ActionParser::parseAction(QAction* action)
{
    if (!action)
        return;
    // An action that opens a submenu is not dispatched itself; its menu is dispatched and then its
    // actions, recursively.
    if (QMenu* menu = action->menu())
        parseMenu(menu);
    else
        dispatch(action);
}

void ActionParser::parseActions(const QList<QAction*>& actions)
{
    for (QAction* action : actions)
        parseAction(action);
}

void ActionParser::parseButton(QAbstractButton* button)
{
    dispatch(button);
}

void ActionParser::update()
{
    for (AbstractHandler* handler : handlers())
        handler->update();
}

// Platform.

PlatformActionHandler::PlatformActionHandler(QObject* parent) : AbstractActionHandler(parent)
{
    addTag(QStringLiteral("platformTag"));
    addTag(QStringLiteral("macSpecificTag"));
}

// An object belongs here unless it carries "macSpecificTag" (any value) or its "platformTag" is
// "mac"; any other platformTag, or none, leaves it visible.
bool PlatformActionHandler::BelongsHere(const QObject* object)
{
    if (object->property("macSpecificTag").isValid())
        return false;
    return object->property("platformTag").toString() != QLatin1String("mac");
}

// Hiding the menu action removes the whole submenu entry from its parent menu.
void PlatformActionHandler::handleMenu(QMenu* menu)
{
    if (menu && !BelongsHere(menu))
        menu->menuAction()->setVisible(false);
}

void PlatformActionHandler::handleAction(QAction* action)
{
    if (action && !BelongsHere(action))
        action->setVisible(false);
}

void PlatformActionHandler::handleButton(QAbstractButton* button)
{
    if (button && !BelongsHere(button))
        button->setVisible(false);
}

// Look and feel.

LookAndFeelActionHandler::LookAndFeelActionHandler(boost::shared_ptr<LookAndFeelManager> manager, QObject* parent)
    : AbstractActionHandler(parent), m_manager(std::move(manager))
{
    addTag(QStringLiteral("lafMenu"));
}

void LookAndFeelActionHandler::setMoreLanguagesAvailable(bool available)
{
    m_moreLanguages = available;
}

void LookAndFeelActionHandler::handleMenu(QMenu* menu)
{
    // Only menus tagged "locale" are filled. Each is remembered once so update() can refill it,
    // skipping menus destroyed since.
    if (!menu || menu->property("lafMenu").toString() != QLatin1String("locale"))
        return;
    if (!m_menus.contains(menu))
        m_menus.append(menu);
    fill(menu);
}

void LookAndFeelActionHandler::update()
{
    for (const QPointer<QMenu>& menu : m_menus)
        if (menu)
            fill(menu);
}

void LookAndFeelActionHandler::fill(QMenu* menu)
{
    // Clearing first lets fill run again on the same menu without duplicating entries; without a
    // manager the menu stays empty.
    menu->clear();
    if (!m_manager)
        return;
    // The group, parented to the menu, makes the entries one exclusive choice.
    QActionGroup* group = new QActionGroup(menu);
    const std::string current = m_manager->GetCurrentLocale();
    // The language in use is always offered, also when no translation of it
    // is installed, so the menu is never empty.
    std::vector<std::string> locales = m_manager->GetAvailableLocales();
    if (!current.empty() && std::find(locales.begin(), locales.end(), current) == locales.end())
        locales.insert(locales.begin(), current);
    // Example: available "de" and "fr" with current "en" gives the entries en, de, fr, with en
    // checked.
    for (const std::string& locale : locales) {
        QAction* action = menu->addAction(LookAndFeelManager::GetLocaleDisplayName(locale));
        action->setCheckable(true);
        action->setChecked(locale == current);
        action->setData(QString::fromStdString(locale));
        group->addAction(action);
        // Each entry captures its locale by value, so triggering it picks that locale whatever
        // later fills do.
        connect(action, &QAction::triggered, this, [this, locale]() { choose(locale); });
    }
}

// Choosing the current locale, or one the manager refuses, does nothing. Otherwise every
// remembered menu is refilled so the check mark moves, and only then is localeChanged emitted.
void LookAndFeelActionHandler::choose(const std::string& locale)
{
    if (!m_manager || locale == m_manager->GetCurrentLocale())
        return;
    if (!m_manager->SetCurrentLocale(locale))
        return;
    update();
    emit localeChanged(locale);
}

// Links.

LinksActionHandler::LinksActionHandler(QObject* parent) : AbstractActionHandler(parent)
{
    addTag(QStringLiteral("linkTag"));
}

void LinksActionHandler::setLinkFunction(const LinkFunction& function)
{
    m_function = function;
}

// Without a link function every tag resolves to empty, so every link entry ends up disabled.
QString LinksActionHandler::resolve(const QString& tag) const
{
    return m_function ? m_function(tag) : QString();
}

void LinksActionHandler::open(const QString& tag) const
{
    // An empty address is logged and nothing opens; the active window becomes the parent of
    // OpenUrl's failure box.
    const QString address = resolve(tag);
    if (address.isEmpty()) {
        LOG(WARNING) << "No address for link '" << tag.toStdString() << "'";
        return;
    }
    Zolvex::Util::OpenUrl(QUrl(address), QApplication::activeWindow());
}

void LinksActionHandler::handleAction(QAction* action)
{
    // "linkBound" marks objects already wired, so parsing the same entry again does not connect a
    // second handler that would open the address twice. The enabled state is computed only at this
    // first binding.
    if (!action || action->property("linkBound").toBool())
        return;
    action->setProperty("linkBound", true);
    // An entry that leads nowhere is offered disabled, not as a silent no-op.
    action->setEnabled(!resolve(action->property("linkTag").toString()).isEmpty());
    // The tag is read when triggered: retranslation may change it.
    connect(action, &QAction::triggered, this, [this, action]() { open(action->property("linkTag").toString()); });
}

void LinksActionHandler::handleButton(QAbstractButton* button)
{
    if (!button || button->property("linkBound").toBool())
        return;
    button->setProperty("linkBound", true);
    button->setEnabled(!resolve(button->property("linkTag").toString()).isEmpty());
    connect(button, &QAbstractButton::clicked, this, [this, button]() { open(button->property("linkTag").toString()); });
}

} // namespace App
} // namespace Zolvex

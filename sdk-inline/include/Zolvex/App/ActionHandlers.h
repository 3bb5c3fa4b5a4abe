// Handlers the action parser hands tagged menu bars, menus, actions and
// buttons to. A handler answers to the dynamic-property names in its tags.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QStringList>

namespace Zolvex {
namespace App {

// Holds the dynamic-property names a handler answers to. Both handler bases below inherit it
// virtually, so a class deriving from both, such as HotkeyActionHandler, keeps one tag list that
// each base constructor adds to.
class TagsProvider
{
public:
    virtual ~TagsProvider() {}

    const QStringList& tags() const { return m_tags; }
    // Appends without checking, so adding the same tag twice lists it twice.
    void addTag(const QString& tag) { m_tags.append(tag); }

private:
    QStringList m_tags;
};

// Inherits TagsProvider virtually so it can be combined with HotkeyHandler without getting a
// second tag list.
class AbstractHandler : public QObject, public virtual TagsProvider
{
    Q_OBJECT
public:
    explicit AbstractHandler(QObject* parent = nullptr) : QObject(parent) {}

    virtual void handle(QObject* object) = 0;
    // Does nothing unless a subclass overrides it.
    virtual void update() {}
};

class AbstractActionHandler : public AbstractHandler
{
    Q_OBJECT
public:
    explicit AbstractActionHandler(QObject* parent = nullptr) : AbstractHandler(parent) {}

    void handle(QObject* object) override
    {
        // The casts are tried in this order and the first match wins. An object of none of the
        // four kinds, or a null pointer, reaches no handler method.
        if (QMenuBar* bar = qobject_cast<QMenuBar*>(object))
            handleMenuBar(bar);
        else if (QMenu* menu = qobject_cast<QMenu*>(object))
            handleMenu(menu);
        else if (QAction* action = qobject_cast<QAction*>(object))
            handleAction(action);
        else if (QAbstractButton* button = qobject_cast<QAbstractButton*>(object))
            handleButton(button);
    }

    // Every concrete subclass must supply all four, even for kinds it has no use for.
    virtual void handleMenuBar(QMenuBar* menuBar) = 0;
    virtual void handleMenu(QMenu* menu) = 0;
    virtual void handleAction(QAction* action) = 0;
    virtual void handleButton(QAbstractButton* button) = 0;
};

template <class T> class HotkeyHandler;

// Default key sequences by "hotkeyTag" value, and the actions registered so far.
template <>
class HotkeyHandler<QAction> : public virtual TagsProvider
{
public:
    // Maps a tag value to its key sequences; a tag can carry more than one, as zoomIn does.
    typedef QMap<QString, QList<QKeySequence>> HotkeyTable;

    HotkeyHandler()
    {
        // Lands in the TagsProvider list shared with any other virtually derived base.
        addTag(QStringLiteral("hotkeyTag"));
        m_hotkeys[QStringLiteral("open")] << QKeySequence(QKeySequence::Open);
        m_hotkeys[QStringLiteral("new")] << QKeySequence(QKeySequence::New);
        m_hotkeys[QStringLiteral("save")] << QKeySequence(QKeySequence::Save);
        m_hotkeys[QStringLiteral("saveAs")] << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S);
        m_hotkeys[QStringLiteral("cut")] << QKeySequence(QKeySequence::Cut);
        m_hotkeys[QStringLiteral("copy")] << QKeySequence(QKeySequence::Copy);
        m_hotkeys[QStringLiteral("paste")] << QKeySequence(QKeySequence::Paste);
        m_hotkeys[QStringLiteral("delete")] << QKeySequence(QKeySequence::Delete);
        m_hotkeys[QStringLiteral("undo")] << QKeySequence(QKeySequence::Undo);
        m_hotkeys[QStringLiteral("redo")] << QKeySequence(QKeySequence::Redo);
        m_hotkeys[QStringLiteral("preferences")] << QKeySequence(QKeySequence::Preferences);
        m_hotkeys[QStringLiteral("quit")] << QKeySequence(QKeySequence::Quit);
        m_hotkeys[QStringLiteral("hide")] << QKeySequence(Qt::CTRL + Qt::Key_H);
        m_hotkeys[QStringLiteral("hideOther")] << QKeySequence(Qt::CTRL + Qt::ALT + Qt::Key_H);
        m_hotkeys[QStringLiteral("playpause")] << QKeySequence(Qt::Key_Space);
        m_hotkeys[QStringLiteral("help")] << QKeySequence(Qt::Key_F1);
        // Zoom in gets two sequences: the platform's standard one and Ctrl+= as a second shortcut.
        m_hotkeys[QStringLiteral("zoomIn")] << QKeySequence(QKeySequence::ZoomIn)
                                            << QKeySequence(Qt::CTRL + Qt::Key_Equal);
        m_hotkeys[QStringLiteral("zoomOut")] << QKeySequence(QKeySequence::ZoomOut);
        m_hotkeys[QStringLiteral("selectAll")] << QKeySequence(QKeySequence::SelectAll);
        m_hotkeys[QStringLiteral("print")] << QKeySequence(QKeySequence::Print);
    }

    virtual ~HotkeyHandler() {}

    // Gives one action the key sequences of its tag.
    virtual void updateHotkey(QAction* action) = 0;

    // Walks a copy, so actions registered or removed meanwhile do not disturb it.
    void updateHotkeys()
    {
        const QList<QAction*> actions = m_actions;
        for (QAction* action : actions)
            updateHotkey(action);
    }

    // Returns by value, so edits to the returned table change nothing until it is passed back
    // through setHotkeyTable.
    HotkeyTable hotkeyTable() const { return m_hotkeys; }
    // Replaces the whole table, defaults included; a tag missing from the new table gets no
    // sequences.
    void setHotkeyTable(const HotkeyTable& table) { m_hotkeys = table; }
    // An unknown tag gives an empty list.
    QList<QKeySequence> hotkeys(const QString& tag) const { return m_hotkeys.value(tag); }

    const QList<QAction*>& actions() const { return m_actions; }

protected:
    void registerAction(QAction* action)
    {
        // Null and already registered actions are ignored, so each action appears at most once.
        if (action && !m_actions.contains(action))
            m_actions.append(action);
    }
    // Removes every occurrence; an action that was never registered leaves the list unchanged.
    void unregisterAction(QAction* action) { m_actions.removeAll(action); }

private:
    QList<QAction*> m_actions;
    HotkeyTable m_hotkeys;
};

// Gives every action tagged "hotkeyTag" the sequences of that tag. The
// handle operations and updateHotkey live in the application library.
class HotkeyActionHandler : public AbstractActionHandler, public HotkeyHandler<QAction>
{
    Q_OBJECT
public:
    // The virtual TagsProvider base is built first, then AbstractActionHandler, then
    // HotkeyHandler, which adds its tag and default table.
    explicit HotkeyActionHandler(QObject* parent = nullptr)
        : AbstractActionHandler(parent), HotkeyHandler<QAction>()
    {
    }

    void handleMenuBar(QMenuBar* menuBar) override;
    void handleMenu(QMenu* menu) override;
    void handleAction(QAction* action) override;
    void handleButton(QAbstractButton* button) override;
    void updateHotkey(QAction* action) override;
};

} // namespace App
} // namespace Zolvex

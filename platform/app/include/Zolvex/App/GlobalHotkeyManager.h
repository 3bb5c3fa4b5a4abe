// System-wide key combinations: a registered hotkey calls its handler on the
// GUI thread whenever its sequence is pressed, whichever application is in
// front.
#pragma once

#include <QKeySequence>
#include <QString>

#include <boost/function.hpp>

#include <list>
#include <map>
#include <memory>
#include <vector>

namespace Zolvex {
namespace App {

class GlobalHotkey
{
public:
    GlobalHotkey() = default;
    GlobalHotkey(const QString& name, const QKeySequence& sequence);

    const QString& GetName() const { return m_name; }
    void SetKeySequence(const QKeySequence& sequence) { m_sequence = sequence; }
    QKeySequence GetKeySequence() const { return m_sequence; }

    bool operator==(const GlobalHotkey& other) const;
    bool operator!=(const GlobalHotkey& other) const { return !(*this == other); }
    bool operator<(const GlobalHotkey& other) const;

private:
    QString m_name;
    QKeySequence m_sequence;
};

class GlobalHotkeyManager
{
public:
    enum Collision
    {
        CollisionApplication = 0, // another hotkey of this application
        CollisionSystem = 1       // a shortcut another program holds
    };
    typedef boost::function<void(const GlobalHotkey&)> Handler;
    typedef std::map<GlobalHotkey, Collision> CollisionMap;

    // Made on first use, on the GUI thread; lives until the application
    // object is destroyed.
    static GlobalHotkeyManager* GetInstance();

    // A sequence of one key combination is grabbed at once (unless hotkeys
    // are disabled); an empty one never fires. exclusive: the combination is
    // taken from other programs while registered (the only mode there is).
    void RegisterHotkey(const GlobalHotkey& hotkey, const Handler& handler, bool exclusive);
    void UnregisterHotkey(const GlobalHotkey& hotkey);
    // Releases every combination, so other programs get those keys, and
    // takes them again.
    void DisableAllHotkeys();
    void EnableAllHotkeys();

    // Which candidates collide: with another candidate or a registered
    // hotkey of another name (application), or with a combination another
    // program holds (system). Registered hotkeys named in exclusions are
    // left out. With no candidates, the registered hotkeys themselves are
    // checked.
    CollisionMap CheckCollision(const std::list<GlobalHotkey>& candidates,
                                const std::list<GlobalHotkey>& exclusions);

    ~GlobalHotkeyManager();

private:
    GlobalHotkeyManager();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace App
} // namespace Zolvex

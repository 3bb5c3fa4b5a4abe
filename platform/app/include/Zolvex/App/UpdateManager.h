// Update check against a feed named in the customization file. It only
// reads the feed and tells the user; it never downloads or runs anything.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QWidget;

namespace Zolvex {
namespace App {

class IUpdateManagerObserver
{
public:
    enum Result { NoFeed, Unreachable, UpToDate, UpdateAvailable };
    virtual void UpdateCheckFinished(Result result, const QString& latestVersion, const QString& message) = 0;
    virtual ~IUpdateManagerObserver() {}
};

class UpdateManager
{
public:
    // The feed is a text with a line "version=X.Y" and optionally
    // "url=<release page>". silent: tell the user only about a newer version.
    // The result reaches the observers, which must outlive the check: it
    // finishes at once without a feed, later (in the event loop) with one.
    static void CheckForUpdates(QWidget* parent, bool silent, const QList<IUpdateManagerObserver*>& observers);

    // Whether the customization names a feed; without one the programs offer
    // no update check.
    static bool HasFeed();

    // True when `candidate` is a later dotted version than `current`.
    static bool IsNewerVersion(const QString& candidate, const QString& current);
};

} // namespace App
} // namespace Zolvex

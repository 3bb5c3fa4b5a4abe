/*
 * Checks an update feed and reports the result to observers and the user. The feed address comes
 * from the customization manager; without one, the result is NoFeed at once. Otherwise a GET
 * request is sent, and on completion the reply's "version=" and "url=" lines are compared with the
 * application version. Finish notifies observers and, unless the check is silent and finds no
 * update, shows an alert. The reply is handled later in the event loop, so the parent is held in a
 * QPointer and becomes null if the widget is gone.
 */
#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/Application.h>
#include <Zolvex/App/UpdateManager.h>
#include <Zolvex/Util/Utils.h>

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <QVersionNumber>
#include <glog/logging.h>

namespace Zolvex {
namespace App {

namespace {

// Uses one translation context for all of this file's messages.
QString Tr(const char* text) { return QCoreApplication::translate("Zolvex::App::UpdateManager", text); }

// The feed is small; anything larger is not a feed.
const qint64 kMaxFeedSize = 64 * 1024;

void Finish(QPointer<QWidget> parent, bool silent, const QList<IUpdateManagerObserver*>& observers,
            IUpdateManagerObserver::Result result, const QString& latest, const QString& message)
{
    LOG(INFO) << "Update check: " << message.toStdString();
    for (IUpdateManagerObserver* o : observers)
        if (o)
            o->UpdateCheckFinished(result, latest, message);
    // Observers are always notified; a silent check shows a box only when an update is available.
    if (silent && result != IUpdateManagerObserver::UpdateAvailable)
        return;
    const int level = result == IUpdateManagerObserver::Unreachable ? AlertBox::Warning : AlertBox::Information;
    AlertBox box(level, Tr("Check for updates"), message, QMessageBox::Ok, parent.data());
    if (result == IUpdateManagerObserver::UpdateAvailable)
        box.setTextFormat(Qt::RichText);
    Zolvex::Util::OpenLinksThroughOpenUrl(box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
    box.Exec();
}

} // namespace

bool UpdateManager::IsNewerVersion(const QString& candidate, const QString& current)
{
    const QVersionNumber a = QVersionNumber::fromString(candidate.trimmed());
    const QVersionNumber b = QVersionNumber::fromString(current.trimmed());
    // Compares numerically, so "1.10" is newer than "1.9"; a candidate that does not parse is
    // never newer.
    return !a.isNull() && QVersionNumber::compare(a, b) > 0;
}

namespace {

// The feed's address, invalid when the customization names none.
QUrl FeedUrl()
{
    std::string feed;
    Application* app = Application::Instance();
    if (app && app->GetCustomizationManager())
        app->GetCustomizationManager()->GetValue<std::string>(CustomizationManager::UPDATE_FEED_URL, feed);
    const QUrl url(QString::fromUtf8(feed.c_str()).trimmed());
    // A URL needs a scheme: "example.org/feed" has none and gives an invalid URL.
    return feed.empty() || !url.isValid() || url.scheme().isEmpty() ? QUrl() : url;
}

} // namespace

bool UpdateManager::HasFeed()
{
    return FeedUrl().isValid();
}

void UpdateManager::CheckForUpdates(QWidget* parent, bool silent, const QList<IUpdateManagerObserver*>& observers)
{
    QPointer<QWidget> guardedParent(parent);
    Application* app = Application::Instance();
    const QUrl url = FeedUrl();
    if (!url.isValid()) {
        Finish(guardedParent, silent, observers, IUpdateManagerObserver::NoFeed, QString(),
               Tr("Automatic update checks are not available: no update feed is configured."));
        return;
    }

    // The manager is parented to the application when there is one and is deleted from the reply
    // handler.
    auto* network = new QNetworkAccessManager(app ? static_cast<QObject*>(app) : nullptr);
    QNetworkRequest request(url);
    // No redirect that lowers security, such as from https to http, is followed; a request gets no
    // data for 15 seconds is aborted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    QNetworkReply* reply = network->get(request);
    QObject::connect(reply, &QNetworkReply::finished, network, [=]() {
        // deleteLater frees both objects after this handler returns, so reply is still usable
        // below.
        reply->deleteLater();
        network->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            Finish(guardedParent, silent, observers, IUpdateManagerObserver::Unreachable, QString(),
                   Tr("The update feed could not be reached: %1").arg(reply->errorString()));
            return;
        }
        QString latest, page;
        // Only the first 64 KB is read. For a repeated key the last line wins: "version=2.1.0"
        // followed by "version=2.2" gives "2.2".
        const QStringList lines = QString::fromUtf8(reply->read(kMaxFeedSize)).split(QLatin1Char('\n'));
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1String("version=")))
                latest = line.mid(8).trimmed();
            else if (line.startsWith(QLatin1String("url=")))
                page = line.mid(4).trimmed();
        }
        // A missing or unparsable version is reported as Unreachable with its own message.
        if (QVersionNumber::fromString(latest).isNull()) {
            Finish(guardedParent, silent, observers, IUpdateManagerObserver::Unreachable, QString(),
                   Tr("The update feed could not be read."));
            return;
        }
        const QString current = QCoreApplication::applicationVersion();
        if (!IsNewerVersion(latest, current)) {
            Finish(guardedParent, silent, observers, IUpdateManagerObserver::UpToDate, latest,
                   Tr("You have the latest version (%1).").arg(current));
            return;
        }
        // The version is escaped because the message is shown as rich text.
        QString message = Tr("Version %1 is available.").arg(latest.toHtmlEscaped());
        // An invalid page address or a non-web scheme only leaves out the link; the update is
        // still reported.
        const QUrl pageUrl(page);
        // Only a web page is offered; nothing is fetched or started from here.
        if (pageUrl.isValid() && (pageUrl.scheme() == QLatin1String("https") || pageUrl.scheme() == QLatin1String("http")))
            message += QStringLiteral(" <a href=\"%1\">%2</a>").arg(pageUrl.toString(QUrl::FullyEncoded).toHtmlEscaped(), Tr("Release page"));
        Finish(guardedParent, silent, observers, IUpdateManagerObserver::UpdateAvailable, latest, message);
    });
}

} // namespace App
} // namespace Zolvex

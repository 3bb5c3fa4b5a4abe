// Handing addresses, files and folders to the desktop's programs for them,
// and saying so when nothing there opens them.
#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Util/Utils.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <glog/logging.h>

#include <functional>

namespace Zolvex {
namespace Util {

namespace {

// Whether the desktop session has a message bus, asked without starting one.
bool HasSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
// The bus itself answers at once; a desktop that takes longer is treated as
// having no file manager rather than holding the window that asked.
constexpr int kBusAnswerMs = 500;
// A file manager started for the call may take a while; nobody waits for it.
constexpr int kShowItemsMs = 15000;

QDBusPendingCall AskTheBus(QDBusConnection& bus, const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    return bus.asyncCall(call, kBusAnswerMs);
}

bool HasFileManagerService()
{
    if (!HasSessionBus())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Both questions are out at once, so a slow bus holds the caller for one
    // answer's time, not two.
    QDBusPendingCall owned = AskTheBus(bus, QStringLiteral("NameHasOwner"), {kFileManagerService});
    QDBusPendingCall startable = AskTheBus(bus, QStringLiteral("ListActivatableNames"), {});
    owned.waitForFinished();
    if (!owned.isError() && owned.reply().arguments().value(0).toBool())
        return true;
    startable.waitForFinished();
    return !startable.isError() && startable.reply().arguments().value(0).toStringList().contains(kFileManagerService);
}

// What xdg-open is given: a local file as its absolute path, anything else
// as the encoded address with its scheme. Neither can read as an option.
QString OpenerArgument(const QUrl& url)
{
    if (url.isLocalFile() && !url.hasFragment() && !url.hasQuery())
        return QFileInfo(url.toLocalFile()).absoluteFilePath();
    return QString::fromUtf8(url.toEncoded());
}

// Hands the address to the desktop's opener. False when none could be
// started; when one was and then reports that nothing opened the address,
// `failed` runs later on this thread.
bool Launch(const QUrl& url, const std::function<void()>& failed)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without xdg-open Qt tries the desktop's other launchers, and tells only
    // whether one could be started.
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // The opener's exit status says whether anything took the address
    // (3 or 4 when nothing could); it is heard from the event loop, never
    // waited for. A browser it runs in the foreground may keep it going.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({OpenerArgument(url)});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    const std::string address = QStringToUtf8(url.toString());
    auto fail = [process, failed]() {
        process->deleteLater();
        // Told from the event loop, not from inside the process's signal.
        QMetaObject::invokeMethod(QCoreApplication::instance(), failed, Qt::QueuedConnection);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [fail, address](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        LOG(WARNING) << "Could not start xdg-open for " << address;
        fail();
    });
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                     [process, fail, address](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::NormalExit && code == 0) {
                             process->deleteLater();
                             return;
                         }
                         LOG(WARNING) << "Nothing opened " << address << ": xdg-open ended with "
                                      << (status == QProcess::NormalExit ? code : -1);
                         fail();
                     });
    process->start();
    return true;
}

void TellLinkNotOpened(const QUrl& url, QWidget* parent)
{
    const QString address = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toDisplayString();
    LOG(WARNING) << "Could not open " << QStringToUtf8(url.toString());
    App::AlertBox::Exec(App::AlertBox::Warning, QCoreApplication::translate("Zolvex::Util", "Can't open the link"),
                        QCoreApplication::translate("Zolvex::Util",
                                                    "No program on this computer could open \"%1\".\nInstall a web "
                                                    "browser, or open the address in one yourself.")
                            .arg(address),
                        QMessageBox::Ok, parent);
}

// Where the file is, since no file browser shows it.
void TellNotShown(const QString& path, const QString& folder, QWidget* parent)
{
    LOG(WARNING) << "Could not show " << QStringToUtf8(path) << " in a file browser";
    const bool isFolder = path == folder;
    const QString title = isFolder ? QCoreApplication::translate("Zolvex::Util", "Can't show the folder")
                                   : QCoreApplication::translate("Zolvex::Util", "Can't show the file");
    const QString text = isFolder
        ? QCoreApplication::translate("Zolvex::Util", "No file browser on this computer could open the folder \"%1\".")
              .arg(QDir::toNativeSeparators(folder))
        : QCoreApplication::translate("Zolvex::Util",
                                      "No file browser on this computer could show \"%1\".\nThe file is in the "
                                      "folder \"%2\".")
              .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder));
    App::AlertBox::Exec(App::AlertBox::Warning, title, text, QMessageBox::Ok, parent);
}

} // namespace

bool CanExploreFiles()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty() || HasFileManagerService();
}

bool ExploreSingleFile(const QString& path, QWidget* parent)
{
    const QFileInfo info(path);
    const QString shown = info.absoluteFilePath();
    const QString folder = info.isDir() ? shown : info.absolutePath();
    const QPointer<QWidget> owner(parent);
    const std::function<void()> failed = [shown, folder, owner]() { TellNotShown(shown, folder, owner); };
    const auto openFolder = [folder, failed]() {
        if (Launch(QUrl::fromLocalFile(folder), failed))
            return true;
        // Told from the event loop, so that a window that closes after
        // revealing its file closes first.
        QMetaObject::invokeMethod(QCoreApplication::instance(), failed, Qt::QueuedConnection);
        return false;
    };
    // A file manager of the desktop's common interface opens the folder with
    // the file selected. It is asked straight away, not whether it is there
    // first: the bus answers at once when it is not, and the answer comes
    // later either way. The path travels as one argument of the call.
    if (!info.isDir() && HasSessionBus() && QDBusConnection::sessionBus().isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService,
                                                           QStringLiteral("/org/freedesktop/FileManager1"),
                                                           kFileManagerService, QStringLiteral("ShowItems"));
        call << QStringList(QUrl::fromLocalFile(shown).toString()) << QString();
        auto* answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kShowItemsMs),
                                                   QCoreApplication::instance());
        QObject::connect(answer, &QDBusPendingCallWatcher::finished, answer, [answer, openFolder]() {
            answer->deleteLater();
            if (answer->isError()) {
                LOG(INFO) << "No file manager showed the file: " << QStringToUtf8(answer->error().message());
                openFolder();
            }
        });
        return true;
    }
    return openFolder();
}

bool OpenUrl(const QUrl& url, QWidget* parent)
{
    const QPointer<QWidget> owner(parent);
    if (Launch(url, [url, owner]() { TellLinkNotOpened(url, owner); }))
        return true;
    TellLinkNotOpened(url, parent);
    return false;
}

void OpenLinksThroughOpenUrl(QLabel* label)
{
    if (!label || label->property("zvLinksRouted").toBool())
        return;
    label->setProperty("zvLinksRouted", true);
    label->setOpenExternalLinks(false);
    QPointer<QLabel> guarded(label);
    QObject::connect(label, &QLabel::linkActivated, label,
                     [guarded](const QString& link) { OpenUrl(QUrl(link), guarded ? guarded->window() : nullptr); });
}

} // namespace Util
} // namespace Zolvex

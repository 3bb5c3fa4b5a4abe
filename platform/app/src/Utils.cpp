#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Util/Utils.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <glog/logging.h>

namespace Zolvex {
namespace Util {

QString Utf8ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

std::string QStringToUtf8(const QString& text)
{
    const QByteArray b = text.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

std::vector<unsigned char> QByteArrayToVectorByte(const QByteArray& bytes)
{
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

QByteArray VectorByteToQByteArray(const std::vector<unsigned char>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

QString FormatFileSize(unsigned long long bytes, int precision)
{
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    double value = double(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    const int digits = precision >= 0 ? precision : (value < 100.0 ? 1 : 0);
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', digits), QLatin1String(units[unit]));
}

QString FormatBitrate(long long bitsPerSecond)
{
    if (bitsPerSecond >= 1000000)
        return QStringLiteral("%1 Mbps").arg(QString::number(double(bitsPerSecond) / 1e6, 'g', 3));
    return QStringLiteral("%1 kbps").arg(QString::number(double(bitsPerSecond) / 1e3, 'g', 4));
}

QString FormatSampleRate(int hertz)
{
    return QStringLiteral("%1 kHz").arg(QString::number(double(hertz) / 1000.0, 'g', 4));
}

QString GetZolvexLibraryPath(const QString& folderName)
{
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/Zolvex/") + folderName);
}

bool IsThisPathValid(const QString& path, QString* reason)
{
    auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (path.trimmed().isEmpty())
        return fail(QCoreApplication::translate("Zolvex::Util", "The path is empty"));
    if (path.contains(QChar(0)))
        return fail(QCoreApplication::translate("Zolvex::Util", "The path contains invalid characters"));
    if (!QDir::isAbsolutePath(path))
        return fail(QCoreApplication::translate("Zolvex::Util", "The path is not absolute"));
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return fail(QCoreApplication::translate("Zolvex::Util", "The path names a file, not a folder"));
    return true;
}

bool CanCreateFileIn(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zv_write_probe_XXXXXX")));
    return probe.open();
}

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

QDBusMessage AskTheBus(QDBusConnection& bus, const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kBusAnswerMs);
}

bool HasFileManagerService()
{
    if (!HasSessionBus())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage owned = AskTheBus(bus, QStringLiteral("NameHasOwner"), {kFileManagerService});
    if (owned.type() == QDBusMessage::ReplyMessage && owned.arguments().value(0).toBool())
        return true;
    const QDBusMessage startable = AskTheBus(bus, QStringLiteral("ListActivatableNames"), {});
    return startable.type() == QDBusMessage::ReplyMessage
           && startable.arguments().value(0).toStringList().contains(kFileManagerService);
}

bool OpenFolder(const QString& folder)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return true;
    LOG(WARNING) << "Could not show " << QStringToUtf8(folder) << " in the file browser";
    return false;
}

} // namespace

bool CanExploreFiles()
{
    return HasFileManagerService() || !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}

bool ExploreSingleFile(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // A file manager of the desktop's common interface opens the folder with
    // the file selected; the path travels as one argument of the call, which
    // is answered later: the folder opens instead if it fails.
    if (!info.isDir() && HasFileManagerService()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService,
                                                           QStringLiteral("/org/freedesktop/FileManager1"),
                                                           kFileManagerService, QStringLiteral("ShowItems"));
        call << QStringList(QUrl::fromLocalFile(info.absoluteFilePath()).toString()) << QString();
        auto* answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kShowItemsMs),
                                                   QCoreApplication::instance());
        QObject::connect(answer, &QDBusPendingCallWatcher::finished, answer, [answer, folder]() {
            answer->deleteLater();
            if (answer->isError()) {
                LOG(WARNING) << "The file manager did not show the file: "
                             << QStringToUtf8(answer->error().message());
                OpenFolder(folder);
            }
        });
        return true;
    }
    return OpenFolder(folder);
}

bool OpenUrl(const QUrl& url, QWidget* parent)
{
    if (url.isValid() && QDesktopServices::openUrl(url))
        return true;
    const QString address = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toDisplayString();
    LOG(WARNING) << "Could not open " << QStringToUtf8(url.toString());
    App::AlertBox::Exec(App::AlertBox::Warning, QCoreApplication::translate("Zolvex::Util", "Can't open the link"),
                        QCoreApplication::translate("Zolvex::Util",
                                                    "No program on this computer could open \"%1\".\nInstall a web "
                                                    "browser, or open the address in one yourself.")
                            .arg(address),
                        QMessageBox::Ok, parent);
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

QIcon IconForFile(const QString& path)
{
    return QFileIconProvider().icon(QFileInfo(path));
}

} // namespace Util
} // namespace Zolvex

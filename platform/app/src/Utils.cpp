/*
 * Converts text and bytes between Qt and standard types, formats sizes and rates for display, and
 * checks folder paths. The conversions treat std::string as UTF-8. Sizes use 1024 steps, while bit
 * and sample rates use 1000 steps. The path checks give a reason for a rejected path and test
 * whether a new file can be created in a folder.
 */
#include <Zolvex/Util/Utils.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QTemporaryFile>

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

// Below 1024 the value is shown in bytes. Otherwise it is divided by 1024 until it is under 1024
// or reaches EB. For example, 1536 becomes 1.5 and shows as "1.5 KB".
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
    // A negative precision gives one decimal below 100 and none from 100 up: 157286400 bytes is
    // 150 MB and shows as "150 MB".
    const int digits = precision >= 0 ? precision : (value < 100.0 ? 1 : 0);
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', digits), QLatin1String(units[unit]));
}

QString FormatBitrate(long long bitsPerSecond)
{
    // Uses 'g' formatting: 1500000 gives "1.5 Mbps", and 128000 gives "128 kbps".
    if (bitsPerSecond >= 1000000)
        return QStringLiteral("%1 Mbps").arg(QString::number(double(bitsPerSecond) / 1e6, 'g', 3));
    return QStringLiteral("%1 kbps").arg(QString::number(double(bitsPerSecond) / 1e3, 'g', 4));
}

QString FormatSampleRate(int hertz)
{
    // For example, 44100 gives "44.1 kHz".
    return QStringLiteral("%1 kHz").arg(QString::number(double(hertz) / 1000.0, 'g', 4));
}

QString GetZolvexLibraryPath(const QString& folderName)
{
    // cleanPath drops the trailing slash and resolves ".." segments, so an empty folderName gives
    // "<home>/Zolvex".
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/Zolvex/") + folderName);
}

bool IsThisPathValid(const QString& path, QString* reason)
{
    // reason is optional and written only when the path is rejected.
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
    // A path that does not exist yet is accepted; only an existing non-folder is rejected.
    if (info.exists() && !info.isDir())
        return fail(QCoreApplication::translate("Zolvex::Util", "The path names a file, not a folder"));
    return true;
}

bool CanCreateFileIn(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // Opening creates a file with the Xs replaced by random characters; QTemporaryFile deletes it
    // when probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zv_write_probe_XXXXXX")));
    return probe.open();
}

QIcon IconForFile(const QString& path)
{
    // The icon comes from the platform's file icon provider for that path.
    return QFileIconProvider().icon(QFileInfo(path));
}

} // namespace Util
} // namespace Zolvex

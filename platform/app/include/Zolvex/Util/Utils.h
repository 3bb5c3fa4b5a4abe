// Text, byte and path helpers of the application layer.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <string>
#include <vector>

class QLabel;
class QUrl;
class QWidget;

namespace Zolvex {
namespace Util {

QString Utf8ToQString(const std::string& text);
std::string QStringToUtf8(const QString& text);
std::vector<unsigned char> QByteArrayToVectorByte(const QByteArray& bytes);
QByteArray VectorByteToQByteArray(const std::vector<unsigned char>& bytes);

// "512 bytes", "1.5 KB", "12.3 MB" … (binary units); precision < 0 picks
// one decimal below 100 and none above.
QString FormatFileSize(unsigned long long bytes, int precision = -1);
// "128 kbps", "4.5 Mbps".
QString FormatBitrate(long long bitsPerSecond);
// "44.1 kHz", "8 kHz".
QString FormatSampleRate(int hertz);

// <home>/Zolvex/<folderName>, absolute; the folder need not exist.
QString GetZolvexLibraryPath(const QString& folderName);

// False for a path that cannot hold files: empty, relative, with characters
// a file name may not have, or naming an existing file that is not a folder.
// The reason goes into `reason` when it is not null.
bool IsThisPathValid(const QString& path, QString* reason);
// Whether a new file can be created in the folder (tried, then removed).
bool CanCreateFileIn(const QString& folder);
// Shows the file (or the folder itself) in the desktop's file browser. When
// none can, a box over `parent` says so and names the file and its folder,
// at once (false then) or once the desktop has said so.
bool ExploreSingleFile(const QString& path, QWidget* parent = nullptr);
// Whether this desktop has a file browser ExploreSingleFile can start; holds
// the caller half a second at most.
bool CanExploreFiles();
// Opens a web link or a shipped page with the desktop's program for it. When
// nothing opens it (no browser installed), a box over `parent` says so and
// names the address: at once (false then), or once the desktop's opener has
// reported it.
bool OpenUrl(const QUrl& url, QWidget* parent);
// The label's links go through OpenUrl, so a link that can't open says so.
void OpenLinksThroughOpenUrl(QLabel* label);
// The desktop's icon for a file or folder.
QIcon IconForFile(const QString& path);

} // namespace Util
} // namespace Zolvex

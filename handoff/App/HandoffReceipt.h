// The editor's word that a handed-over file is in an open project, not just
// received: an empty file per handed-over path beside the hand-off socket.
// The editor writes it once the file is on the storyboard; the sender waits
// for it before it shows the hand-off as done. The socket's bytes stay as
// they are. Header-only, shared by both sides.
#pragma once

#include "App/HandoffIdentity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>

namespace Zolvex {
namespace App {
namespace Handoff {

// Where the receipt for `file` lives; empty when there is no private folder.
inline QString ReceiptPath(const QString& file)
{
    const QString folder = RuntimeFolder();
    if (folder.isEmpty() || file.isEmpty())
        return QString();
    const QByteArray digest = QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder + QLatin1Char('/') + SocketBaseName() + QStringLiteral(".taken.") + QString::fromLatin1(digest);
}

// The editor: `file` is in the open project.
inline bool WriteReceipt(const QString& file)
{
    QFile receipt(ReceiptPath(file));
    return !receipt.fileName().isEmpty() && receipt.open(QIODevice::WriteOnly);
}

// The sender: whether the editor has taken `file`; a receipt found is used up.
inline bool TakeReceipt(const QString& file)
{
    const QString path = ReceiptPath(file);
    return !path.isEmpty() && QFile::remove(path);
}

// The sender, before a hand-off or when it stops waiting: no old receipt
// may count for a later hand-off of the same file.
inline void DropReceipt(const QString& file)
{
    TakeReceipt(file);
}

} // namespace Handoff
} // namespace App
} // namespace Zolvex

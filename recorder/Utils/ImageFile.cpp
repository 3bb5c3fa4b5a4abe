#include "Utils/ImageFile.h"

#include <Zolvex/Core/Exceptions>
#include <Zolvex/Core/ReplacingFile>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

namespace {

// The reason a replacing file gives ends its description, after the path.
QString ReasonOf(const std::string& description)
{
    const std::size_t colon = description.rfind(": ");
    return QString::fromStdString(colon == std::string::npos ? description : description.substr(colon + 2));
}

} // namespace

QString SaveImageFile(const QImage& image, const QString& file)
{
    if (image.isNull())
        return QObject::tr("The screen could not be read");
    try {
        Zolvex::Core::ReplacingFile output(ioPath(file.toUtf8().toStdString()));
        // Encoded first: a short write says nothing of why, the next one does.
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        // A name without a suffix (a device, say) is written as PNG.
        const QByteArray suffix = QFileInfo(file).suffix().toLower().toLatin1();
        QImageWriter writer(&buffer, suffix.isEmpty() ? QByteArray("png") : suffix);
        if (!writer.write(image))
            return writer.errorString();
        QFile written(QString::fromStdString(output.GetPath().utf8string()));
        if (!written.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return written.errorString();
        for (qint64 done = 0; done < encoded.size();) {
            const qint64 now = written.write(encoded.constData() + done, encoded.size() - done);
            if (now <= 0)
                return written.errorString();
            done += now;
        }
        written.close();
        if (written.error() != QFileDevice::NoError)
            return written.errorString();
        output.Commit();
    } catch (const Zolvex::Core::IOException& e) {
        LOG(ERROR) << Zolvex::GetDescription(e);
        return ReasonOf(Zolvex::GetDescription(e));
    }
    return QString();
}

} // namespace Pindrel
} // namespace Zolvex

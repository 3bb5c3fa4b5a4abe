#include "libraries/logic/State/Parser.h"

#include <cstring>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QIODevice>
#include <QPixmap>

#include "libraries/logic/State/Formatter.h"

namespace State {

namespace {

bool lengthFitsRest(QDataStream& s)
{
    QIODevice* device = s.device();
    if (!device || device->isSequential())
        return true;
    unsigned char raw[4];
    if (device->peek(reinterpret_cast<char*>(raw), 4) != 4)
        return true; // the read itself reports the short stream
    const quint32 length = s.byteOrder() == QDataStream::BigEndian
                               ? quint32(raw[0]) << 24 | quint32(raw[1]) << 16 | quint32(raw[2]) << 8 | raw[3]
                               : quint32(raw[3]) << 24 | quint32(raw[2]) << 16 | quint32(raw[1]) << 8 | raw[0];
    return length == 0xFFFFFFFFu || qint64(length) <= device->bytesAvailable() - 4;
}

// Whether the length that starts the next string or byte array fits in
// what is left. A longer one fails the read anyway, but only after Qt has
// allocated for it, a megabyte at a time; failing here leaves the stream
// as that read would: at its end, past it.
bool lengthFits(QDataStream& s)
{
    if (lengthFitsRest(s))
        return true;
    s.device()->seek(s.device()->size());
    s.setStatus(QDataStream::ReadPastEnd);
    return false;
}

} // namespace

Parser::Parser(QDataStream* in)
{
    setStream(in);
}

Parser::~Parser() = default;

void Parser::setStream(QDataStream* in)
{
    chunks.clear();
    chunks.emplace_back();
    chunks.back().stream = in;
    if (in)
        in->setVersion(streamVersion);
    missDepth = 0;
    pendingName = QString();
}

void Parser::read(Message::Details::Serializer::Name const& name)
{
    pendingName = QString::fromUtf8(name.value.data(), static_cast<int>(name.value.size()));
}

void Parser::read(Message::Details::Serializer::Type const&)
{
    QString ignored;
    chunkRead(ignored);
}

void Parser::read(std::string& value)
{
    QString q;
    chunkStart();
    chunkRead(q);
    chunkEnd();
    value = q2s(q);
}

void Parser::read(::Types::String const*& value)
{
    QString q;
    chunkStart();
    chunkRead(q);
    chunkEnd();
    if (q.size() == 1 && q.at(0).unicode() == 0) {
        value = nullptr;
        return;
    }
    ::Types::String* s = allocateAt(strings);
    *s = q;
    value = s;
}

void Parser::read(::Types::Image const*& value)
{
    value = nullptr;
    chunkStart();
    if (missDepth == 0) {
        QDataStream& s = stream();
        qint32 present = 0;
        s >> present;
        if (present != 0 && s.device()) {
            // A PNG follows, as in the stream form of QImage. Its declared
            // size is checked before it is decoded: a small chunk can
            // declare a picture of gigabytes. One that is too large, or
            // past what the file's pictures may take together, is left
            // out as if absent; previews are made again from the media.
            QImageReader reader(s.device(), "png");
            const QSize size = reader.size();
            QImage image;
            if (size.isValid() && size.width() <= largestPictureSide && size.height() <= largestPictureSide &&
                qint64(size.width()) * size.height() <= pictureBudget - picturePixels)
                image = reader.read();
            if (!image.isNull())
                picturePixels += qint64(image.width()) * image.height();
            // A pixmap needs a GUI application; without one the image is dropped.
            if (!image.isNull() && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
                images.push_back(std::make_unique<::Types::Image>(QPixmap::fromImage(image)));
                value = images.back().get();
            }
        }
    }
    chunkEnd();
}

void Parser::chunkStart()
{
    QString wanted = pendingName;
    pendingName = QString();
    if (missDepth > 0) {
        ++missDepth;
        return;
    }
    Chunk& top = chunks.back();
    if (wanted.isEmpty() && !top.unnamedAside.empty()) {
        QByteArray body = top.unnamedAside.front();
        top.unnamedAside.pop_front();
        chunks.emplace_back();
        chunks.back().body = body;
        return;
    }
    auto aside = top.setAside.find(wanted);
    if (aside != top.setAside.end()) {
        QByteArray body = aside.value();
        top.setAside.erase(aside);
        chunks.emplace_back();
        chunks.back().body = body;
        return;
    }
    for (;;) {
        QDataStream& s = stream();
        if (s.atEnd()) {
            ++missDepth;
            return;
        }
        QString name;
        QByteArray body;
        if (lengthFits(s)) {
            s >> name;
            if (s.status() == QDataStream::Ok && lengthFits(s))
                s >> body;
        }
        if (s.status() != QDataStream::Ok) {
            // A pair cut short: nothing more can be found here.
            ++missDepth;
            return;
        }
        if (name == wanted) {
            chunks.emplace_back();
            chunks.back().body = body;
            return;
        }
        if (name.isEmpty())
            chunks.back().unnamedAside.push_back(body);
        else
            chunks.back().setAside.insert(name, body);
    }
}

void Parser::chunkEnd()
{
    if (missDepth > 0) {
        --missDepth;
        return;
    }
    if (chunks.size() > 1)
        chunks.pop_back();
}

bool Parser::exhausted()
{
    if (missDepth > 0)
        return true;
    if (pendingName.isEmpty() ? !chunks.back().unnamedAside.empty() : chunks.back().setAside.contains(pendingName))
        return false;
    return stream().atEnd();
}

std::string Parser::q2s(QString const& text)
{
    QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), qstrnlen(utf8.constData(), utf8.size()));
}

QDataStream& Parser::stream()
{
    Chunk& top = chunks.back();
    if (!top.stream) {
        top.owned = std::make_unique<QDataStream>(top.body);
        top.owned->setVersion(streamVersion);
        top.stream = top.owned.get();
    }
    return *top.stream;
}

} // namespace State

#include "app/headless/picture.h"

#include "app/headless/converter.h"
#include "core/vocabulary.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>

#include <limits>
#include <vector>

namespace tallow {
namespace {

QByteArray rawBytes(ByteView bytes) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
}

QImage readFrom(QIODevice* device) {
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

QImage readPictureFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    return readFrom(&file);
}

struct Candidate {
    QString source;  // "embedded" or "payload"
    ByteView bytes;
};

}  // namespace

QImage readPictureBytes(ByteView bytes) {
    if (bytes.empty()) return QImage();
    QByteArray data = rawBytes(bytes);
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    return readFrom(&buffer);
}

PictureResult renderPicture(std::uint8_t typeLetter, ByteView payload, ConverterRunner& runner) {
    PictureResult result;
    result.kind = QString::fromLatin1(pictureKind(payload));
    const bool looksJG = payload.size() >= 2 && payload[0] == 'J' && payload[1] == 'G';
    result.isPictureRecord = typeLetter == 'p' || (typeLetter == 'b' && !result.kind.isEmpty());
    if (!result.isPictureRecord) {
        result.message = kNotAPictureText;
        return result;
    }

    const Bytes embedded = findEmbeddedImage(payload);
    std::vector<Candidate> candidates;
    if (!embedded.empty()) {
        candidates.push_back({QStringLiteral("embedded"), embedded});
        if (result.kind.isEmpty()) result.kind = QString::fromLatin1(pictureKind(embedded));
    }
    candidates.push_back({QStringLiteral("payload"), payload});

    for (const Candidate& c : candidates) {
        QImage image = readPictureBytes(c.bytes);
        if (!image.isNull()) {
            result.image = image;
            result.via = c.source + QStringLiteral("+native");
            break;
        }
        const Bytes wrapped = wrapEmbeddedDib(c.bytes);
        image = readPictureBytes(wrapped);
        if (!image.isNull()) {
            result.image = image;
            result.via = c.source + QStringLiteral("+dib");
            if (result.kind.isEmpty()) result.kind = QStringLiteral("DIB");
            break;
        }
    }

    if (!result.shown()) {
        for (const Candidate& c : candidates) {
            QString outputPath;
            if (c.bytes.size() > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) continue;
            const bool converted = runner.run(rawBytes(c.bytes), outputPath);
            if (!runner.lastError().isEmpty()) result.decoderMessage = runner.lastError();
            if (!converted) continue;
            const QImage image = readPictureFile(outputPath);
            if (!image.isNull()) {
                result.image = image;
                result.via = c.source + QStringLiteral("+limnconv");
                break;
            }
        }
    }

    if (!result.shown()) {
        result.message = runner.locate().isEmpty()
                             ? QStringLiteral("No art decoder found.\nSet AOLDB_LIMNCONV or place Limnkit beside the exe.")
                             : QStringLiteral("Could not decode this picture record.");
        if (!result.decoderMessage.isEmpty())
            result.message += QStringLiteral("\n(decoder: ") + result.decoderMessage + QLatin1Char(')');
        if (looksJG) result.message += QStringLiteral("\n(payload looks like Johnson-Grace .art)");
    }

    if (!result.kind.isEmpty()) {
        result.tooltip = typeLetter == 'b'
                             ? QStringLiteral("embedded %1 image inside a binary record").arg(result.kind)
                             : QStringLiteral("%1 record").arg(result.kind);
    }
    return result;
}

QString pictureLogLine(std::uint32_t gid, std::uint8_t typeLetter, const PictureResult& result) {
    return QStringLiteral("gid 0x%1 type %2 kind %3 shown %4 via %5")
        .arg(QString::fromStdString(gidHex8(gid)), QString(QChar::fromLatin1(static_cast<char>(typeLetter))),
             result.kind.isEmpty() ? QStringLiteral("-") : result.kind,
             result.shown() ? QStringLiteral("yes") : QStringLiteral("NO"),
             result.shown() ? result.via : QStringLiteral("(none)"));
}

void appendPictureLog(const QString& logPath, const QString& line) {
    if (logPath.isEmpty()) return;
    QFile file(logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
    file.write(line.toUtf8());
    file.write("\n");
}

void logPicture(const QString& logPath, std::uint32_t gid, std::uint8_t typeLetter, const PictureResult& result) {
    if (logPath.isEmpty() || (typeLetter != 'p' && typeLetter != 'b')) return;
    appendPictureLog(logPath, pictureLogLine(gid, typeLetter, result));
}

}  // namespace tallow

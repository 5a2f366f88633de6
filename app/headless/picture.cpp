/*
 * Turns a record's payload into a picture, or into a message saying why none can be shown.
 * renderPicture gathers candidates (an embedded picture first, then the payload itself), tries
 * each in memory with Qt's image readers, and hands them to the converter only when that shows
 * nothing. Both stages fill one PictureResult, from which the message, the preview and the tooltip
 * are then worked out. The logging functions read that finished result. Cancellation is asked
 * between the steps and returns whatever the result holds by then.
 */
#include "app/headless/picture.h"

#include "app/headless/converter.h"
#include "core/vocabulary.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <limits>
#include <vector>

namespace tallow {
namespace {

// The array only points at the view's bytes and copies nothing, so the bytes must outlive it and
// everything that reads from it.
QByteArray rawBytes(ByteView bytes) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
}

// Reads a picture; `tooLarge` (when given) receives the size its header named when that is
// beyond what the image library agrees to allocate, and stays invalid otherwise.
QImage readFrom(QIODevice* device, QSize* tooLarge = nullptr) {
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    // Asked before reading: a failed read leaves nothing to ask.
    const QSize size = tooLarge ? reader.size() : QSize();
    QImage image = reader.read();
    if (image.isNull() && tooLarge) {
        // The limit is in megabytes, and 0 means none. At four bytes a pixel, 20000 x 10000 needs
        // 800,000,000 bytes, which is over a limit of 256 (268,435,456 bytes). The 64-bit product
        // keeps large sides from overflowing.
        const qint64 limitBytes = static_cast<qint64>(QImageReader::allocationLimit()) * 1024 * 1024;
        if (size.isValid() && limitBytes > 0 && static_cast<qint64>(size.width()) * size.height() * 4 > limitBytes)
            *tooLarge = size;
    }
    return image;
}

// For these kinds a failed read is blamed on the picture itself; for others the message turns to
// the converter.
bool isNativeKind(const QString& kind) {
    return kind == QLatin1String("PNG") || kind == QLatin1String("GIF") || kind == QLatin1String("JPEG") ||
           kind == QLatin1String("BMP");
}

QImage readPictureFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    return readFrom(&file);
}

// Holds a view, not a copy: renderPicture keeps the embedded bytes in a local that outlives its
// candidate list.
struct Candidate {
    QString source;  // "embedded" or "payload"
    ByteView bytes;
};

}  // namespace

void prepareImageFormats() {
    // The initialiser of a function-local static runs once, even when several threads arrive
    // together; later calls find it done.
    static const bool looked = [] {
        QImageReader::supportedImageFormats();
        QImageWriter::supportedImageFormats();
        return true;
    }();
    (void)looked;
}

namespace {

QImage readBytes(ByteView bytes, QSize* tooLarge) {
    if (bytes.empty()) return QImage();
    QByteArray data = rawBytes(bytes);
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    return readFrom(&buffer, tooLarge);
}

// The picture made small while it is read, where its decoder can do that (JPEG and PNG can);
// a decoder that would read the whole picture first gets no chance to try.
QImage readScaledPreview(ByteView bytes, QSize fullSize, QSize bound) {
    QByteArray data = rawBytes(bytes);
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.supportsOption(QImageIOHandler::ScaledSize)) return QImage();
    // The aspect ratio is kept, so 20000 x 10000 in a bound of 400 x 400 becomes 400 x 200. A
    // 20000 x 10 strip would come out 400 x 0, hence the minimum of one pixel a side.
    reader.setScaledSize(fullSize.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

}  // namespace

QImage readPictureBytes(ByteView bytes) { return readBytes(bytes, nullptr); }

// The same test as in renderPicture, which repeats it on the kind it has already worked out;
// change both together.
bool isPictureRecord(std::uint8_t typeLetter, ByteView payload) {
    return typeLetter == 'p' || (typeLetter == 'b' && !pictureKind(payload).empty());
}

PictureResult renderPicture(std::uint8_t typeLetter, ByteView payload, ConverterRunner& runner,
                            const std::function<bool()>& cancelled, int budgetMs, QSize previewBound) {
    PictureResult result;
    result.kind = QString::fromLatin1(pictureKind(payload));
    const bool looksJG = payload.size() >= 2 && payload[0] == 'J' && payload[1] == 'G';
    result.isPictureRecord = typeLetter == 'p' || (typeLetter == 'b' && !result.kind.isEmpty());
    if (!result.isPictureRecord) {
        result.message = kNotAPictureText;
        return result;
    }
    // Once set, the cancelled flag stays set on the result, so each early return hands back a
    // result already marked.
    auto stop = [&] {
        if (cancelled && cancelled()) result.cancelled = true;
        return result.cancelled;
    };
    // Started before the native reads, so their time counts against the budget too: with budgetMs
    // 5000 and 1200 ms spent on them, the first converter run gets at most 3800.
    QElapsedTimer clock;
    clock.start();

    const Bytes embedded = findEmbeddedImage(payload);
    std::vector<Candidate> candidates;
    if (!embedded.empty()) {
        candidates.push_back({QStringLiteral("embedded"), embedded});
        if (result.kind.isEmpty()) result.kind = QString::fromLatin1(pictureKind(embedded));
    }
    // The payload is added in every case, so the list is never empty. It does not change after
    // this, which keeps the tooLarge pointer into it valid.
    candidates.push_back({QStringLiteral("payload"), payload});

    // The first candidate too large to show, to say its size and perhaps preview it.
    const Candidate* tooLarge = nullptr;
    for (const Candidate& c : candidates) {
        if (stop()) return result;
        QSize candidateTooLarge;
        QImage image = readBytes(c.bytes, &candidateTooLarge);
        if (candidateTooLarge.isValid() && tooLarge == nullptr) {
            tooLarge = &c;
            result.tooLargeSize = candidateTooLarge;
        }
        if (!image.isNull()) {
            result.image = image;
            result.via = c.source + QStringLiteral("+native");
            break;
        }
        // A bitmap without its file header has no signature to recognise, so it is wrapped and
        // read again. This read does not report a size that is too large.
        const Bytes wrapped = wrapEmbeddedDib(c.bytes);
        image = readPictureBytes(wrapped);
        if (!image.isNull()) {
            result.image = image;
            result.via = c.source + QStringLiteral("+dib");
            if (result.kind.isEmpty()) result.kind = QStringLiteral("DIB");
            break;
        }
    }

    // An empty record holds nothing the converter could turn into a picture.
    if (!result.shown() && !payload.empty()) {
        for (const Candidate& c : candidates) {
            // The byte array's size is signed; a larger payload could not be described to the
            // runner.
            if (c.bytes.size() > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) continue;
            if (stop()) return result;
            // -1 passes on "no limit". With a budget, each run gets only what is left, and the
            // loop ends when nothing is.
            int limit = -1;
            if (budgetMs >= 0) {
                limit = static_cast<int>(std::max<qint64>(0, budgetMs - clock.elapsed()));
                if (limit == 0) break;
            }
            // The runner may serve several pictures at once: its output is read, and its error
            // text taken, before another conversion can replace them.
            QImage image;
            QString error;
            const bool converted = runner.run(
                rawBytes(c.bytes), [&image](const QString& outputPath) { image = readPictureFile(outputPath); }, error,
                cancelled, limit);
            // Asked before the image is stored, so a cancelled run leaves no picture in the result
            // even if one was read.
            if (stop()) return result;
            // Kept even when the run succeeded, and replaced only by a later text that is not
            // empty.
            if (!error.isEmpty()) result.decoderMessage = error;
            if (!converted) continue;
            if (!image.isNull()) {
                result.image = image;
                result.via = c.source + QStringLiteral("+limnconv");
                break;
            }
        }
    }

    const bool sayTooLarge = !result.shown() && !payload.empty() && isNativeKind(result.kind) && tooLarge != nullptr;
    // The size was noted while the candidates were tried; it is cleared when another candidate was
    // shown or the message gives a different reason.
    if (!sayTooLarge) result.tooLargeSize = QSize();
    if (!result.shown()) {
        // Say what is wrong where it is known: the converter hint only helps ART pictures
        // and pictures of no known kind.
        if (payload.empty())
            result.message = QStringLiteral("This picture record is empty.");
        else if (sayTooLarge)
            result.message = QStringLiteral("This %1 picture is too large to show.").arg(result.kind) +
                             QCoreApplication::translate("tallow::Picture", "\n%1 \u00d7 %2 pixels")
                                 .arg(result.tooLargeSize.width())
                                 .arg(result.tooLargeSize.height());
        else if (isNativeKind(result.kind))
            result.message = QStringLiteral("This %1 picture is damaged or cut short.").arg(result.kind);
        else
            result.message = runner.locate().isEmpty()
                                 ? QStringLiteral("No art decoder found.\nSet AOLDB_LIMNCONV or place Limnkit beside the exe.")
                                 : QStringLiteral("Could not decode this picture record.");
        if (!result.decoderMessage.isEmpty())
            result.message += QStringLiteral("\n(decoder: ") + result.decoderMessage + QLatin1Char(')');
        if (looksJG) result.message += QStringLiteral("\n(payload looks like Johnson-Grace .art)");
    }

    // Reading the preview may take long, so cancellation is asked once more. The candidate noted
    // as too large is read, which may be the embedded picture and not the payload.
    if (sayTooLarge && previewBound.isValid() && !stop())
        result.preview = readScaledPreview(tooLarge->bytes, result.tooLargeSize, previewBound);

    if (!result.kind.isEmpty()) {
        result.tooltip = typeLetter == 'b'
                             ? QStringLiteral("embedded %1 image inside a binary record").arg(result.kind)
                             : QStringLiteral("%1 record").arg(result.kind);
    }
    return result;
}

// The values go in through a single arg() call, so a "%1" inside one of them is not taken for a
// placeholder.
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

// The path is tested here as well, so that no line is built when logging is off.
void logPicture(const QString& logPath, std::uint32_t gid, std::uint8_t typeLetter, const PictureResult& result) {
    if (logPath.isEmpty() || (typeLetter != 'p' && typeLetter != 'b')) return;
    appendPictureLog(logPath, pictureLogLine(gid, typeLetter, result));
}

}  // namespace tallow

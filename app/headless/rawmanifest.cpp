#include "app/headless/rawmanifest.h"

#include "app/headless/textformats.h"
#include "core/vocabulary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <new>

namespace tallow {

QString rawExtension(std::uint8_t typeLetter, ByteView decodedPayload) {
    if (typeLetter == 't') return QStringLiteral("txt");
    if (typeLetter == 'a') return QStringLiteral("atoms");
    const std::string_view kind = pictureKind(decodedPayload);
    if (kind == "PNG") return QStringLiteral("png");
    if (kind == "JPEG") return QStringLiteral("jpg");
    if (kind == "GIF") return QStringLiteral("gif");
    if (kind == "BMP") return QStringLiteral("bmp");
    if (kind == "JG-art") return QStringLiteral("art");
    return QStringLiteral("bin");
}

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && name.isValidUtf16();
}

// ---- writing ------------------------------------------------------------------------------

namespace {

void appendNumber(QByteArray& out, const char* key, std::uint64_t value) {
    out += ", \"";
    out += key;
    out += "\": ";
    out += QByteArray::number(static_cast<qulonglong>(value));
}

}  // namespace

QByteArray rawManifestJson(const RawManifest& manifest) {
    // Written as text rather than through a JSON document: a million records stay cheap.
    QByteArray out;
    out.reserve(static_cast<qsizetype>(manifest.records.size()) * 300 + 256);
    out += "{\n  \"formatVersion\": 2,\n  \"format\": \"raw\",\n  \"complete\": ";
    out += manifest.complete ? "true" : "false";
    out += ",\n  \"header\": [";
    for (std::size_t i = 0; i < manifest.header.size(); ++i) {
        if (i > 0) out += ", ";
        out += QByteArray::number(manifest.header[i]);
    }
    out += "],\n  \"recordCount\": " + QByteArray::number(static_cast<qulonglong>(manifest.records.size()));
    out += ",\n  \"records\": [";
    bool first = true;
    for (const RawManifestRecord& r : manifest.records) {
        out += first ? "\n    {\"index\": " : ",\n    {\"index\": ";
        first = false;
        out += QByteArray::number(static_cast<qulonglong>(r.index));
        appendNumber(out, "gid", r.gid);
        out += ", \"gidHex\": \"" + QByteArray::fromStdString(gidText(r.gid)) + '"';
        const std::uint8_t letter = static_cast<std::uint8_t>(r.flags & 0xFF);
        out += ", \"type\": ";
        // The name of a known type; null for any other letter (the letter says it all).
        if (std::string_view("ablpt").find(static_cast<char>(letter)) != std::string_view::npos && letter != 0)
            appendJsonString(out, QString::fromStdString(typeName(letter)));
        else
            out += "null";
        out += ", \"typeLetter\": ";
        appendJsonString(out, QString(QChar(static_cast<char16_t>(letter))));
        appendNumber(out, "flags", r.flags);
        // The names flagNames() joins with "|", as a list.
        Record named;
        named.flags = r.flags;
        const std::string names = flagNames(named);
        out += ", \"flagNames\": [";
        if (names != "-") out += '"' + QByteArray::fromStdString(names).replace("|", "\", \"") + '"';
        out += ']';
        appendNumber(out, "aux1", r.aux1);
        appendNumber(out, "aux2", r.aux2);
        appendNumber(out, "offset", r.offset);
        appendNumber(out, "length", r.length);
        out += ", \"file\": ";
        appendJsonString(out, r.file);
        appendNumber(out, "fileSize", r.fileSize);
        out += ", \"payloadSha256\": \"" + r.payloadSha256 + "\"}";
    }
    out += manifest.records.empty() ? "],\n  \"notes\": [" : "\n  ],\n  \"notes\": [";
    first = true;
    for (const auto& [gid, note] : manifest.notes) {
        if (note.isEmpty()) continue;
        out += first ? "\n    {\"gid\": " : ",\n    {\"gid\": ";
        first = false;
        out += QByteArray::number(gid) + ", \"note\": ";
        appendJsonString(out, note);
        out += '}';
    }
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// ---- reading ------------------------------------------------------------------------------

namespace {

// A JSON number that is a whole number from 0 to `max`.
bool wholeNumber(const QJsonValue& value, std::uint64_t max, std::uint64_t& out) {
    if (!value.isDouble()) return false;
    const double d = value.toDouble();
    if (!(d >= 0) || d > static_cast<double>(max) || std::floor(d) != d) return false;
    out = static_cast<std::uint64_t>(d);
    return out <= max;
}

bool isSha256Hex(const QString& text) {
    if (text.size() != 64) return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

class RecordReader {
public:
    RecordReader(const QJsonObject& object, std::size_t position) : object_(object), position_(position) {}

    bool number(const char* key, std::uint64_t max, std::uint64_t& out) {
        if (wholeNumber(object_.value(QLatin1String(key)), max, out)) return true;
        if (error_.isEmpty())
            error_ = QStringLiteral("record %1 of the manifest: \"%2\" is missing or not a number from 0 to %3")
                         .arg(position_)
                         .arg(QLatin1String(key))
                         .arg(max);
        return false;
    }
    template <typename T>
    bool field(const char* key, T& out) {
        std::uint64_t value = 0;
        if (!number(key, static_cast<std::uint64_t>(static_cast<T>(~T{0})), value)) return false;
        out = static_cast<T>(value);
        return true;
    }
    void fail(const QString& why) {
        if (error_.isEmpty()) error_ = QStringLiteral("record %1 of the manifest: %2").arg(position_).arg(why);
    }
    const QString& error() const { return error_; }

private:
    const QJsonObject& object_;
    std::size_t position_;
    QString error_;
};

bool parseRecord(const QJsonValue& value, std::size_t position, RawManifestRecord& r, QString& error) {
    if (!value.isObject()) {
        error = QStringLiteral("record %1 of the manifest is not an object").arg(position);
        return false;
    }
    const QJsonObject object = value.toObject();
    RecordReader in(object, position);
    in.field("gid", r.gid) && in.field("flags", r.flags) && in.field("aux1", r.aux1) && in.field("aux2", r.aux2) &&
        in.field("offset", r.offset) && in.field("length", r.length) &&
        in.number("index", 0xFFFFFFFFFFFFull, r.index);
    if (in.error().isEmpty()) {
        const QJsonValue size = object.value(QLatin1String("fileSize"));
        if (!wholeNumber(size, 1ull << 53, r.fileSize))
            in.fail(QStringLiteral("\"fileSize\" is missing or not a number"));
        else if (r.fileSize > kMaxPayloadSize)
            in.fail(QStringLiteral("a payload of %1 bytes is over the format's limit of %2 bytes")
                        .arg(r.fileSize)
                        .arg(kMaxPayloadSize));
    }
    if (in.error().isEmpty()) {
        const QJsonValue file = object.value(QLatin1String("file"));
        r.file = file.toString();
        if (!file.isString() || !isPlainFileName(r.file))
            in.fail(QStringLiteral("\"file\" does not name a file inside the folder: %1")
                        .arg(file.isString() ? r.file : QStringLiteral("(not a text)")));
    }
    if (in.error().isEmpty()) {
        const QString sha = object.value(QLatin1String("payloadSha256")).toString();
        if (!isSha256Hex(sha)) in.fail(QStringLiteral("\"payloadSha256\" is not 64 lower-case hex digits"));
        r.payloadSha256 = sha.toLatin1();
    }
    error = in.error();
    return error.isEmpty();
}

bool parseChecked(QByteArrayView json, RawManifest& manifest, QString& error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    if (document.isNull()) {
        error = QStringLiteral("the manifest does not parse: %1 at byte %2").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    if (!document.isObject()) {
        error = QStringLiteral("the manifest is not a JSON object");
        return false;
    }
    const QJsonObject top = document.object();
    if (top.value(QLatin1String("format")).toString() != QLatin1String("raw")) {
        error = QStringLiteral("the manifest is not one of a raw extraction (\"format\": \"raw\"; extract with --raw)");
        return false;
    }
    const QJsonValue complete = top.value(QLatin1String("complete"));
    if (!complete.isBool()) {
        error = QStringLiteral("the manifest has no \"complete\" value");
        return false;
    }
    manifest.complete = complete.toBool();
    const QJsonArray header = top.value(QLatin1String("header")).toArray();
    if (!top.value(QLatin1String("header")).isArray() || header.size() != 4) {
        error = QStringLiteral("the manifest's \"header\" is not a list of four numbers");
        return false;
    }
    for (qsizetype i = 0; i < 4; ++i) {
        std::uint64_t word = 0;
        if (!wholeNumber(header.at(i), 0xFFFFFFFFull, word)) {
            error = QStringLiteral("the manifest's \"header\" is not a list of four numbers from 0 to 4294967295");
            return false;
        }
        manifest.header[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(word);
    }
    const QJsonValue recordsValue = top.value(QLatin1String("records"));
    if (!recordsValue.isArray()) {
        error = QStringLiteral("the manifest has no \"records\" list");
        return false;
    }
    const QJsonArray records = recordsValue.toArray();
    manifest.records.resize(static_cast<std::size_t>(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!parseRecord(records.at(i), static_cast<std::size_t>(i), manifest.records[static_cast<std::size_t>(i)], error))
            return false;
    }
    const QJsonValue notesValue = top.value(QLatin1String("notes"));
    if (!notesValue.isUndefined() && !notesValue.isArray()) {
        error = QStringLiteral("the manifest's \"notes\" is not a list");
        return false;
    }
    for (const QJsonValue& entry : notesValue.toArray()) {
        std::uint64_t gid = 0;
        const QJsonObject note = entry.toObject();
        if (!wholeNumber(note.value(QLatin1String("gid")), 0xFFFFFFFFull, gid) ||
            !note.value(QLatin1String("note")).isString()) {
            error = QStringLiteral("a note of the manifest has no gid or no text");
            return false;
        }
        manifest.notes[static_cast<std::uint32_t>(gid)] = note.value(QLatin1String("note")).toString();
    }
    return true;
}

}  // namespace

bool parseRawManifest(QByteArrayView json, RawManifest& manifest, QString& error) {
    manifest = RawManifest{};
    try {
        if (parseChecked(json, manifest, error)) return true;
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("the manifest does not fit in memory");
    }
    manifest = RawManifest{};
    return false;
}

}  // namespace tallow

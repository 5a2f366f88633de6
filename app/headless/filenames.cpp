#include "app/headless/filenames.h"

#include "app/headless/textformats.h"
#include "core/platformfs.h"

#include <cerrno>
#include <cstring>

namespace tallow {
namespace {

constexpr char16_t kKeptByteBase = 0xDC00;  // + byte, for bytes 0x80..0xFF

// The code point of the well-formed UTF-8 sequence of `length` bytes at `s`.
char32_t decodeSequence(const unsigned char* s, int length) {
    if (length == 1) return s[0];
    char32_t codePoint = s[0] & (0x7F >> length);  // the lead byte's value bits
    for (int i = 1; i < length; ++i) codePoint = (codePoint << 6) | (s[i] & 0x3F);
    return codePoint;
}

bool isKeptByte(char16_t c) { return c >= kKeptByteBase + 0x80 && c <= kKeptByteBase + 0xFF; }

void appendHex(QString& out, const char* prefix, unsigned value, int digits) {
    out += QLatin1String(prefix);
    out += QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

}  // namespace

bool hasKeptBytes(const QString& name) {
    // A low surrogate after a high one is half of a character beyond U+FFFF, not a kept byte.
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isKeptByte(name[i].unicode()) && (i == 0 || !name[i - 1].isHighSurrogate())) return true;
    return false;
}

QString fileNameFromBytes(QByteArrayView bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const int length = utf8SequenceLength(s + i, static_cast<std::size_t>(n - i));
        if (length == 0) {
            out += QChar(static_cast<char16_t>(kKeptByteBase + s[i]));
            ++i;
            continue;
        }
        const char32_t codePoint = decodeSequence(s + i, length);
        out += QString::fromUcs4(&codePoint, 1);
        i += length;
    }
    return out;
}

QByteArray fileNameBytes(const QString& name) {
    QByteArray out;
    out.reserve(name.size());
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        if (end > runStart) out += QStringView(name).mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        // A low surrogate right after a high one is half of an ordinary pair.
        const bool paired = i > 0 && QChar::isHighSurrogate(name.at(i - 1).unicode());
        if (isKeptByte(c) && !paired) {
            flushRun(i);
            out += static_cast<char>(c - kKeptByteBase);
            runStart = i + 1;
        }
    }
    flushRun(name.size());
    return out;
}

std::string nativePath(const QString& path) {
#ifdef _WIN32
    // The file functions there take UTF-8 and widen it: the name must be valid UTF-8.
    return path.toStdString();
#else
    return fileNameBytes(path).toStdString();
#endif
}

std::filesystem::path fileSystemPath(const QString& path) {
    const std::string bytes = nativePath(path);
    return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}

QString escapeControls(const QString& text, bool keepLayout) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool paired = i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode());
        if (isKeptByte(c) && !paired) appendHex(out, "\\x", c - kKeptByteBase, 2);
        else if (c == '\n') out += keepLayout ? QStringLiteral("\n") : QStringLiteral("\\n");
        else if (c == '\t') out += keepLayout ? QStringLiteral("\t") : QStringLiteral("\\t");
        else if (c == '\r') out += QStringLiteral("\\r");
        else if (c < 0x20 || c == 0x7F) appendHex(out, "\\x", c, 2);
        else if (c >= 0x80 && c <= 0x9F) appendHex(out, "\\u", c, 4);  // C1 controls: a terminal acts on some
        else out += QChar(c);
    }
    return out;
}

QString systemReason(int errnum) { return QString::fromLocal8Bit(std::strerror(errnum)); }

QString openFailureReason(const std::string& path) {
    // Without blocking: a FIFO nobody writes must not hold the question up.
    PathKind kind = PathKind::Missing;
    if (const int error = probeReadable(path, kind)) return systemReason(error);
    return kind == PathKind::Folder ? systemReason(EISDIR) : QString();
}

}  // namespace tallow

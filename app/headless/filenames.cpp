#include "app/headless/filenames.h"

#include <cstring>

namespace tallow {
namespace {

constexpr char16_t kKeptByteBase = 0xDC00;  // + byte, for bytes 0x80..0xFF

// Length of the valid UTF-8 sequence at `s` (at most `n` bytes), or 0 when it is not one.
int validSequenceLength(const unsigned char* s, qsizetype n, char32_t& codePoint) {
    const unsigned char b = s[0];
    int length;
    char32_t min;
    if (b < 0x80) { codePoint = b; return 1; }
    if (b >= 0xC2 && b <= 0xDF) { length = 2; min = 0x80; codePoint = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { length = 3; min = 0x800; codePoint = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { length = 4; min = 0x10000; codePoint = b & 0x07; }
    else return 0;
    if (n < length) return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (s[i] & 0x3F);
    }
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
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
        char32_t codePoint = 0;
        const int length = validSequenceLength(s + i, n - i, codePoint);
        if (length == 0) {
            out += QChar(static_cast<char16_t>(kKeptByteBase + s[i]));
            ++i;
            continue;
        }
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

}  // namespace tallow

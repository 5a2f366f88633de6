/*
 * Escapes text by appending to the caller's byte array, so a long row or document grows in one
 * buffer; the returning forms run the appending ones on an empty array. The CSV side decides on
 * UTF-8 bytes, the JSON side on UTF-16 units, and nothing is kept between calls.
 */
#include "app/headless/textformats.h"

namespace tallow {

void appendCsvField(QByteArray& out, QStringView text) {
    const QByteArray bytes = text.toUtf8();
    bool quoted = false;
    // Looking at single bytes is enough: in UTF-8 a multi-byte character has no byte below 0x80,
    // so none passes for a comma, quote or line break.
    for (const char c : bytes) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quoted = true;
            break;
        }
    }
    if (!quoted) {
        out += bytes;
        return;
    }
    out.reserve(out.size() + bytes.size() + 2);
    out += '"';
    for (const char c : bytes) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

QByteArray csvField(QStringView text) {
    QByteArray out;
    appendCsvField(out, text);
    return out;
}

void appendJsonString(QByteArray& out, QStringView text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const qsizetype size = text.size();
    // The loop header has no step because the body advances `i`, by a whole run or by one unit.
    for (qsizetype i = 0; i < size;) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80) {
            // A run of non-ASCII text goes over whole, so that a surrogate pair stays one character.
            qsizetype end = i + 1;
            while (end < size && text[end].unicode() >= 0x80) ++end;
            out += text.sliced(i, end - i).toUtf8();
            i = end;
            continue;
        }
        ++i;
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xF];
            } else {
                out += static_cast<char>(u);
            }
        }
    }
    out += '"';
}

QByteArray jsonString(QStringView text) {
    QByteArray out;
    appendJsonString(out, text);
    return out;
}

}  // namespace tallow

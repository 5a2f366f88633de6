/*
 * Turns file name bytes into a QString and back without losing bytes that are not UTF-8.
 * decodeFileName asks validSequence for the length of the sequence at its place and keeps a byte
 * that starts none as a lone surrogate. encodeFileName, hasRawBytes and displayFileName recognise
 * such a unit through isRawAt, so the two directions must agree on its range.
 */
#include "app/window/filenames.h"

namespace tallow {

namespace {

// Added to the byte itself: a Latin-1 0xE9 is kept as U+DCE9. Bytes below 0x80 decode on their
// own, so the kept units begin at U+DC80.
constexpr char16_t kRawBase = 0xDC00;

// A kept byte is a lone low surrogate; the same code unit after a high surrogate is half of
// an ordinary character beyond U+FFFF.
bool isRawAt(const QString& name, qsizetype i) {
    const char16_t c = name[i].unicode();
    return c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !name[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at `i`, or 0 when the byte there starts none.
int validSequence(const QByteArray& s, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    const qsizetype left = s.size() - i;
    auto cont = [&](qsizetype k) { return k < s.size() && (at(k) & 0xC0) == 0x80; };
    if (b < 0x80) return 1;
    // 0xC0 and 0xC1 could begin nothing but overlong forms, so two-byte sequences start at 0xC2.
    if (b >= 0xC2 && b <= 0xDF) return left >= 2 && cont(i + 1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (left < 3 || !cont(i + 1) || !cont(i + 2)) return 0;
        const unsigned char b1 = at(i + 1);
        if (b == 0xE0 && b1 < 0xA0) return 0;  // overlong
        if (b == 0xED && b1 >= 0xA0) return 0; // a surrogate
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (left < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        const unsigned char b1 = at(i + 1);
        if (b == 0xF0 && b1 < 0x90) return 0;  // overlong
        if (b == 0xF4 && b1 >= 0x90) return 0; // beyond U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

QString decodeFileName(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = validSequence(bytes, i);
        if (length == 0) {
            // Without the unsigned cast a high byte could be negative and land below the base.
            out += QChar(char16_t(kRawBase + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        out += QString::fromUtf8(bytes.constData() + i, length);
        i += length;
    }
    return out;
}

QByteArray encodeFileName(const QString& name) {
    QByteArray out;
    out.reserve(name.size());
    qsizetype runStart = 0;
    // Runs one step past the end, where the last run of ordinary text is written. Encoding whole
    // runs keeps surrogate pairs together.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isRawAt(name, i)) continue;
        out += QStringView(name).mid(runStart, i - runStart).toUtf8();
        if (i < name.size()) out += static_cast<char>(name[i].unicode() - kRawBase);
        runStart = i + 1;
    }
    return out;
}

bool hasRawBytes(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isRawAt(name, i)) return true;
    return false;
}

QString displayFileName(const QString& name) {
    if (!hasRawBytes(name)) return name;
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isRawAt(name, i))
            out += QStringLiteral("\\x%1").arg(name[i].unicode() - kRawBase, 2, 16, QLatin1Char('0'));
        else
            out += name[i];
    }
    return out;
}

}  // namespace tallow

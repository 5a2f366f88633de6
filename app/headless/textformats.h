#pragma once
// Text written for other programs to read: CSV fields, JSON strings, and the one test of
// which bytes are well-formed UTF-8 that the rest of the program relies on.

#include <QByteArray>
#include <QStringView>

#include <cstddef>

namespace tallow {

// Length (1 to 4) of the well-formed UTF-8 sequence at `s`, of which `n` bytes (at least one)
// are there to read, or 0 when the bytes there are not one: a stray continuation byte, an
// overlong form, an encoded surrogate, a value above U+10FFFF or a cut-off sequence.
inline int utf8SequenceLength(const unsigned char* s, std::size_t n) {
    const unsigned char c = s[0];
    if (c < 0x80) return 1;
    int length;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c == 0xE0) { length = 3; lo = 0xA0; }  // no overlong three-byte forms
    else if (c == 0xED) { length = 3; hi = 0x9F; }  // no surrogates
    else if (c >= 0xE1 && c <= 0xEF) length = 3;
    else if (c == 0xF0) { length = 4; lo = 0x90; }  // no overlong four-byte forms
    else if (c >= 0xF1 && c <= 0xF3) length = 4;
    else if (c == 0xF4) { length = 4; hi = 0x8F; }  // nothing above U+10FFFF
    else return 0;
    if (n < static_cast<std::size_t>(length)) return 0;
    if (s[1] < lo || s[1] > hi) return 0;
    for (int i = 2; i < length; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    return length;
}

// The text as one CSV field, in UTF-8: quoted, with its quotes doubled, when it holds a
// comma, a quote, a carriage return or a line feed; as it is otherwise (spaces included).
void appendCsvField(QByteArray& out, QStringView text);
QByteArray csvField(QStringView text);

// The text as a quoted JSON string, in UTF-8: quotes and backslashes escaped, control
// characters as \b \f \n \r \t or \u00xx, everything else (non-ASCII too) as it is.
void appendJsonString(QByteArray& out, QStringView text);
QByteArray jsonString(QStringView text);

}  // namespace tallow

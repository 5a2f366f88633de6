#pragma once
// The picture step of the inspector: how a record's picture is found, read, converted,
// described and logged. The window shows the result; the CLI writes it to a file.

#include "core/payload.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

namespace tallow {

class ConverterRunner;

struct PictureResult {
    bool isPictureRecord = false;  // 'p', or 'b' with a picture signature
    QImage image;                  // null when nothing could be shown
    QString kind;                  // "PNG", "GIF", "JPEG", "BMP", "JG-art", "DIB", or empty
    QString via;                   // "payload+native" ... "embedded+limnconv", or empty
    QString message;               // the pane's text when no picture is shown
    QString tooltip;               // names the kind; empty when the kind is unknown
    QString decoderMessage;        // the last error text of the converter, or empty
    QSize tooLargeSize;            // the size a picture too large to show declares; invalid otherwise
    QImage preview;                // that picture made small while it was read; null when none
    bool cancelled = false;        // given up because the caller moved on

    bool shown() const { return !image.isNull(); }
};

inline const QString kNotAPictureText = QStringLiteral("(not a picture record)");

// Looks up the image formats, once per process, on the calling thread. Call it before pictures are read or
// written on helper threads: the first lookup lists the plug-in folders through wildcard
// patterns, and a regular expression used on a helper thread leaves per-thread memory whose
// release at that thread's end crashes the program in the MinGW runtime on Windows.
void prepareImageFormats();

// Tries the embedded picture, then the whole payload: each read by content, then as a
// wrapped bare bitmap; only then each through the converter. Never throws.
//
// `cancelled`, when given, is asked between the steps and while the converter runs; once it
// answers true the work stops and the result is marked cancelled. `budgetMs`, when not
// negative, bounds all converter runs together rather than each one. `previewBound`, when
// valid, asks for a preview of a picture too large to show, no larger than that, made only
// where the picture's decoder scales as it reads (so the whole picture is never held).
PictureResult renderPicture(std::uint8_t typeLetter, ByteView decodedPayload, ConverterRunner& runner,
                            const std::function<bool()>& cancelled = {}, int budgetMs = -1,
                            QSize previewBound = QSize());

// Whether the picture step has anything to do for a record: 'p', or 'b' with a picture signature.
bool isPictureRecord(std::uint8_t typeLetter, ByteView decodedPayload);

// Reads bytes as a picture with the format recognised by content; null when unreadable.
QImage readPictureBytes(ByteView bytes);

// "gid 0x%1 type %2 kind %3 shown %4 via %5".
QString pictureLogLine(std::uint32_t gid, std::uint8_t typeLetter, const PictureResult& result);

// Appends one UTF-8 line; a log that cannot be opened loses the line silently.
void appendPictureLog(const QString& logPath, const QString& line);

// Logs the step for picture and binary records when a log path is set; otherwise nothing.
void logPicture(const QString& logPath, std::uint32_t gid, std::uint8_t typeLetter, const PictureResult& result);

}  // namespace tallow

#pragma once
// Helpers for the inspector and picture tests: environment switches, pictures built in
// memory, the stand-in converter, the picture log, and synthesized wheel events.

#include "tests/support/scoped_env.h"
#include "core/payload.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace tallow {
class MainWindow;
}

namespace tallow::testing {

using tallow::testing::ScopedEnv;  // tests/support/scoped_env.h

// A width x height picture whose left half is `left` and right half is `right`.
QImage twoColourImage(int width, int height, QColor left, QColor right);
// The picture written as a file of the given format ("PNG", "BMP", "JPEG") into memory.
Bytes encodeImage(const QImage& image, const char* format);
// A GIF file of the picture (at most 256 colours).
Bytes gifOf(const QImage& image);
// A bare bitmap: a 40-byte info header and 24-bit pixel rows, with no file header.
Bytes bareDib(const QImage& image);
// A picture file behind the 40-byte header that begins with 0x01 0x00.
Bytes behindHeader(const Bytes& picture);
// The stand-in converter's own picture format: "JGRGB", u16 width, u16 height, RGB triples.
Bytes standinArt(const QImage& image);

// The stand-in converter built beside the test programs.
QString standinConverterPath();

// The lines of a text file (without line ends); empty when it does not exist.
QStringList fileLines(const QString& path);

// Sends one wheel event with this vertical angle delta to the middle of `target`.
void sendWheel(QWidget* target, int angleDeltaY, Qt::KeyboardModifiers modifiers);

// Waits until the window has shown the selected record's picture (the worker answered);
// false when that takes longer than `timeoutMs`.
bool waitForPicture(MainWindow& window, int timeoutMs = 20000);

}  // namespace tallow::testing

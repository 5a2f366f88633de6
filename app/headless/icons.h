#pragma once
// The program's drawn images: the record type icons, the window icon and the taskbar badge.
// Painted on QImage, so they need a GUI application object but no widgets or display.

#include <QColor>
#include <QImage>
#include <QString>

namespace tallow {

// 32 x 32 pixels at device pixel ratio 2 (16 x 16 logical): a rounded tile in the type's
// colour with a white glyph; letters other than a, p, t, b, l get the grey "?" tile.
QImage typeIconImage(char letter);

// The tile colour of a type letter.
QColor typeIconColour(char letter);

// 256 x 256: a blue rounded square with a white atom.
QImage windowIconImage();

// The disc colour of the badge and the window icon.
inline QColor brandBlue() { return QColor(45, 95, 184); }

// 24 x 24 ARGB32: a blue disc with `text` in bold white, 13 px for up to 3 characters,
// 11 px for longer. A null image for an empty text.
QImage badgeImage(const QString& text);

// The badge's pixel size for `text` (13 or 11).
int badgePixelSize(const QString& text);

}  // namespace tallow

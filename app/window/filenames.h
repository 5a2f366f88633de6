#pragma once
// File names are bytes. A name that is not valid UTF-8 (an old disk's Latin-1 name, say)
// must reach the system again as the same bytes, which QFile::decodeName does not promise:
// it replaces such bytes. Here each byte that does not decode is kept as one of the code
// points U+DC80..U+DCFF (which valid UTF-8 never yields), and turned back into that byte.

#include <QByteArray>
#include <QString>

namespace tallow {

QString decodeFileName(const QByteArray& bytes);
QByteArray encodeFileName(const QString& name);
// True when `name` holds bytes that are not UTF-8, which only encodeFileName hands back.
bool hasRawBytes(const QString& name);
// The name for people to read: each byte that is not UTF-8 shown as \xNN.
QString displayFileName(const QString& name);

}  // namespace tallow

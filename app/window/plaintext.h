#pragma once
// Texts that come from files (notes, names, paths) shown where Qt would guess at markup.

#include <QString>

namespace tallow {

// A tooltip that shows `text` literally, line breaks kept: Qt takes any tooltip that looks
// like markup for rich text. Long texts are cut at `maxChars` characters.
inline QString plainToolTip(const QString& text, qsizetype maxChars = 2000) {
    if (text.isEmpty()) return QString();
    QString shown = text.size() > maxChars ? text.left(maxChars) + QChar(0x2026) : text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + shown.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace tallow

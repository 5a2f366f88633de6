#include "atoms/panetext.h"

#include "atoms/decoder.h"

namespace tallow {

std::string atomsPaneText(ByteView decodedPayload, const AtomTable& table) {
    const AtomDecodeResult result = decodeAtomStream(decodedPayload.data(), decodedPayload.size(), table);
    std::string text;
    text.reserve(decodedPayload.size() * 3);
    for (const AtomItem& item : result.items) {
        appendAtomItemLine(text, item);
        text += '\n';
    }
    if (result.truncated) text += "/* stream truncated */\n";
    if (!table.isLoaded()) {
        // The note is a paragraph of its own: after a listing it needs one more line feed.
        if (!text.empty()) text += '\n';
        text += kAtomNamesMissingNote;
    }
    return text;
}

}  // namespace tallow

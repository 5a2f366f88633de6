// The atom decoder on arbitrary bytes: never crashes, never reads past its input, and its
// items, listing lines, pane text, line-by-line listing and quick atom search all tell the
// same story.
#include "atoms/decoder.h"
#include "atoms/panetext.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallow;
    static const AtomTable table;
    const AtomDecodeResult result = decodeAtomStream(data, size, table);

    bool seen[256] = {};
    std::string expectedPane;
    std::size_t consumedAtLeast = 0;
    for (const AtomItem& item : result.items) {
        const std::string line = formatAtomItem(item);
        check(!line.empty() && line.find('\n') == std::string::npos);
        expectedPane += line;
        expectedPane += '\n';
        if (item.kind == AtomItemKind::Comment) {
            check(item.atom == -1 && item.protocol == -1 && item.name.empty() && item.data.empty());
            check(line.rfind("/* prefix PO=", 0) == 0);
            consumedAtLeast += 1;
            continue;
        }
        check(item.atom >= 0 && item.atom <= 255);
        check(item.protocol >= -1 && item.protocol <= 127);
        check(!item.name.empty() && line.rfind("atom$" + item.name, 0) == 0);
        seen[item.atom] = true;
        consumedAtLeast += 1;
    }
    check(consumedAtLeast <= size);
    check(size != 0 || (result.items.empty() && !result.truncated));
    if (result.truncated) expectedPane += "/* stream truncated */\n";
    if (!expectedPane.empty()) expectedPane += '\n';
    expectedPane += kAtomNamesMissingNote;
    check(atomsPaneText(ByteView(data, size), table) == expectedPane);

    // Lines made on demand from the listing's saved points, in order and backwards.
    const AtomListing listing(ByteView(data, size), table);
    check(listing.lineCount() >= result.items.size());
    for (std::size_t i = result.items.size(); i-- > 0;) check(listing.line(i) == formatAtomItem(result.items[i]));
    std::string joined;
    for (std::size_t from = 0; from < listing.lineCount(); from += 7) listing.appendLines(joined, from, from + 7);
    check(joined == expectedPane);

    for (int n = 0; n < 256; ++n) check(atomStreamHasAtom(data, size, n) == seen[n]);
    check(!atomStreamHasAtom(data, size, -1) && !atomStreamHasAtom(data, size, 256));
    return 0;
}

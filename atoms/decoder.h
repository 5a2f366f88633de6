#pragma once

#include "atoms/atomtable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tallow {

namespace atomscan {
struct Step;
}

enum class AtomItemKind : std::uint8_t { Atom = 0, Comment = 1 };

// One decoded atom, or a note from the decoder (for a prefix byte).
struct AtomItem {
    AtomItemKind kind = AtomItemKind::Atom;
    std::int32_t protocol = -1;   // -1 before any atom named a protocol, and for comments
    std::int32_t atom = -1;       // 0 to 255; -1 for comments
    std::string name;             // display name (atoms only)
    std::vector<std::uint8_t> data;
    std::string text;             // comment text (comments only)
};

struct AtomDecodeResult {
    std::vector<AtomItem> items;
    bool truncated = false;       // the stream ended inside an atom
};

// Decodes an atom stream in one pass; never fails and never reads past `size` bytes.
AtomDecodeResult decodeAtomStream(const std::uint8_t* bytes, std::size_t size, const AtomTable& table);

// The listing line of one item, without a line end.
std::string formatAtomItem(const AtomItem& item);

// Appends that line to `out`, for callers that build a whole listing.
void appendAtomItemLine(std::string& out, const AtomItem& item);

// Writes listing lines straight from the steps of an atom walk, without building items:
// the same line formatAtomItem gives for the item a step decodes to.
class AtomLineWriter {
public:
    explicit AtomLineWriter(const AtomTable& table);
    void append(std::string& out, const atomscan::Step& step);
    // Only the atom's name, as the line and the decoded item carry it (not for prefixes).
    void appendName(std::string& out, const atomscan::Step& step);

private:
    const std::string& protocolName(std::int32_t protocol);
    // The table's name of `atom` under protocol `protocol` (named `pn`), remembered per
    // protocol so that a long stream looks each pair up once.
    const std::string& atomName(const std::string& pn, std::int32_t protocol, std::int32_t atom);

    const AtomTable& table_;
    const std::string* names_[128];
    std::unique_ptr<const std::string*[]> atomNames_[128];  // 256 per protocol, made on first use
};

// Whether some atom of the stream has this atom number: the same answer as decoding and
// looking at every item's `atom`, without building names or items.
bool atomStreamHasAtom(const std::uint8_t* bytes, std::size_t size, std::int32_t atomNumber);

}  // namespace tallow

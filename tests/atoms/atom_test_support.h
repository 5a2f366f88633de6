#pragma once
// Small helpers shared by the atom tests: tables built from atom-name file text, and
// decoding straight to listing lines.

#include "atoms/atomtable.h"
#include "atoms/decoder.h"
#include "tests/support/fixture.h"

#include <string>
#include <vector>

namespace tallow::atomtest {

// A table loaded from a file holding exactly `content`.
inline AtomTable tableFromFile(const std::string& content, bool* loadResult = nullptr) {
    fixture::TempDir dir;
    const std::string path = dir.file("atoms-verified.tsv");
    fixture::writeFileBytes(path, fixture::bytesOf(content));
    AtomTable table;
    const bool ok = table.loadFile(path);
    if (loadResult) *loadResult = ok;
    return table;
}

// A loaded table without any names: a file holding only its header line.
inline AtomTable loadedEmptyTable() { return tableFromFile("name\tnumber\tsource\n"); }

inline std::vector<std::string> listingLines(const AtomDecodeResult& result) {
    std::vector<std::string> lines;
    for (const AtomItem& item : result.items) lines.push_back(formatAtomItem(item));
    return lines;
}

inline AtomDecodeResult decode(const Bytes& bytes, const AtomTable& table = AtomTable()) {
    return decodeAtomStream(bytes.data(), bytes.size(), table);
}

}  // namespace tallow::atomtest

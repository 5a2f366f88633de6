#pragma once

#include "atoms/atomtable.h"
#include "core/payload.h"

#include <string>

namespace tallow {

// The note that ends every listing when no atom-name file was loaded; it begins with a line feed.
inline constexpr char kAtomNamesMissingNote[] = "\n(note: atoms-verified.tsv not loaded; names unresolved)";

// The Atoms pane text of an atom record (UTF-8): one listing line per item, a closing line
// for a cut-off stream, and the note, after two blank lines, when `table` is not loaded.
std::string atomsPaneText(ByteView decodedPayload, const AtomTable& table);

}  // namespace tallow

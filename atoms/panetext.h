#pragma once

#include "atoms/atomscan.h"
#include "atoms/atomtable.h"
#include "core/payload.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tallow {

// The note that ends every listing when no atom-name file was loaded; it begins with a line feed.
inline constexpr char kAtomNamesMissingNote[] = "\n(note: atoms-verified.tsv not loaded; names unresolved)";

// The Atoms pane text of an atom stream, made line by line on demand. One walk over the stream
// notes where every 64th line starts, so a listing costs a small fraction of its stream in
// memory however many lines it has, and any line is made in bounded time.
//
// The lines are those of atomsPaneText split at its line feeds: one per item, the closing line
// of a cut-off stream, then either an empty last line or, without names, the note paragraph.
// The stream and the table must outlive the listing.
class AtomListing {
public:
    AtomListing(ByteView stream, const AtomTable& table);
    AtomListing(ByteView stream, const AtomTable&& table) = delete;  // it would not outlive the listing

    std::size_t lineCount() const { return itemCount_ + tail_.size(); }
    // The longest data field of any atom, in bytes (each shows as two hexadecimal digits).
    std::size_t longestDataField() const { return longestData_; }
    // Line `index` (UTF-8 as stored, without its line feed); empty past the end.
    std::string line(std::size_t index) const;
    // Appends lines [from, to), each followed by a line feed except the very last line of the
    // listing, so that appending every line gives atomsPaneText.
    void appendLines(std::string& out, std::size_t from, std::size_t to) const;

private:
    static constexpr std::size_t kStride = 64;

    ByteView stream_;
    const AtomTable& table_;
    std::size_t itemCount_ = 0;
    std::size_t longestData_ = 0;
    std::vector<atomscan::State> checkpoints_;  // the walk's state before item k * kStride
    std::vector<std::string> tail_;             // the lines after the items
};

// The Atoms pane text of an atom record (UTF-8): one listing line per item, a closing line
// for a cut-off stream, and the note, after two blank lines, when `table` is not loaded.
std::string atomsPaneText(ByteView decodedPayload, const AtomTable& table);

}  // namespace tallow

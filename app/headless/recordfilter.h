#pragma once
// The record filter behind the table and `tallowmere-cli list --filter`: one filter text
// searches gids (decimal and 0x-hex), type names, notes, payload text, hex byte patterns
// and atom numbers at once.

#include "app/headless/notes.h"
#include "core/database.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace tallow {

// Indexes of the records that pass, ascending. `filterText` is trimmed here;
// `typeLetter` 0 means every type; `notes` may be null.
std::vector<int> filterRecords(const Database& db, const NotesMap* notes, const QString& filterText,
                               std::uint8_t typeLetter);

// A needle prepared once and looked for in many byte blocks, either byte for byte or as
// Latin-1 text ignoring case exactly as QString::contains(..., Qt::CaseInsensitive) does.
class ByteSearcher {
public:
    // Matches nothing.
    ByteSearcher() = default;
    static ByteSearcher exact(ByteView needle);
    static ByteSearcher ignoringCase(QStringView text);

    // False when no byte block can ever contain the needle (for instance a text with a
    // character that no Latin-1 byte folds to).
    bool canMatch() const { return possible_; }
    bool foundIn(ByteView haystack) const;

private:
    bool verifyAt(const std::uint8_t* start) const;
    void chooseAnchors();

    Bytes needle_;          // exact bytes, or for a folded search each byte's folded form
    bool folded_ = false;
    bool possible_ = false;
    // Two needle positions with the rarest bytes, scanned for first; each stands for up to
    // two haystack byte values (the two cases of a letter).
    std::size_t anchor1_ = 0, anchor2_ = 0;
    std::uint8_t anchor1Bytes_[2] = {0, 0}, anchor2Bytes_[2] = {0, 0};
};

}  // namespace tallow

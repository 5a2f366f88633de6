#pragma once
// The record filter behind the table and `tallowmere-cli list --filter`: one filter text
// searches gids (decimal and 0x-hex), type names, notes, payload text, hex byte patterns
// and atom numbers at once.

#include "app/headless/notes.h"
#include "core/database.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallow {

// How a filter pass spreads over threads. The defaults suit the window and the CLI; tests
// choose small chunks and several threads to run the threaded path on small databases.
// The rows found never depend on these.
struct FilterRun {
    unsigned threads = 0;           // 0: as many as the machine has cores (one for small inputs)
    std::size_t chunkRecords = 0;   // records per unit of work; 0: a default
};

// Indexes of the records that pass, ascending. `filterText` is trimmed here;
// `typeLetter` 0 means every type; `notes` may be null.
std::vector<int> filterRecords(const Database& db, const NotesMap* notes, const QString& filterText,
                               std::uint8_t typeLetter, const FilterRun& run = {});

// The same, looking only at the records named by `candidates` (ascending indexes into
// `db.records`): those that pass, in the same order.
std::vector<int> filterRecordsAmong(const Database& db, const NotesMap* notes, const QString& filterText,
                                    std::uint8_t typeLetter, const std::vector<int>& candidates,
                                    const FilterRun& run = {});

// Whether every record that passes (`next`, `nextType`) also passes (`previous`,
// `previousType`) whatever the records and notes hold, so that the rows of the next filter
// can be looked for among the rows of the previous one. True when the next text contains
// the previous one (ignoring surrounding space) and adds no match of its own kind: not when
// it names an atom number, nor when it spells a byte pattern that does not contain the
// previous text's pattern.
bool filterNarrows(const QString& previous, std::uint8_t previousType, const QString& next, std::uint8_t nextType);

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

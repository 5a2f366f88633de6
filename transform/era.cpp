/*
 * Guesses a database's era in one pass over the type letters, where pictures decide first and the
 * record total second; the harvest default is then read back from the label's text.
 */
#include "transform/era.h"

#include "core/vocabulary.h"

namespace tallow {

EraVerdict classifyEra(const Database& db) {
    if (db.records.empty()) return {"empty / unknown", "no records"};

    std::uint64_t pic = 0, atom = 0, bin = 0, text = 0, high = 0;
    for (const Record& r : db.records) {
        switch (r.typeLetter()) {
        case 'p': ++pic; break;
        case 'a': ++atom; break;
        case 'b': ++bin; break;
        case 't': ++text; break;
        // Other letters count only towards n, so the four counts can add up to less than the
        // total.
        default: break;
        }
        if (r.flags & (kFlagRes14 | kFlagRes15)) ++high;
    }
    const std::uint64_t n = db.records.size();

    EraVerdict v;
    const char* reason;
    // One picture is enough at any size; without one, 49 records stay unknown and 50 become
    // 8.0/9.x.
    if (pic > 0) {
        v.label = "AOL 3.0-7.0 era (or CompuServe)";
        reason = "; picture records present";
    } else if (n < 50) {
        v.label = "unknown era";
        reason = "; too few records to classify";
    } else {
        v.label = "AOL 8.0/9.x era";
        reason = "; no picture records (art in binary)";
    }
    v.detail = std::to_string(n) + " recs: " + std::to_string(pic) + " pic, " + std::to_string(atom) + " atom, " +
               std::to_string(bin) + " bin, " + std::to_string(text) + " text" + reason;
    if (high > 0) v.detail += "; " + std::to_string(high) + " recs set flag bits 14/15";
    return v;
}

// Depends on the label's wording above: rewording it changes this answer.
bool prefersHarvestOnly(const EraVerdict& verdict) { return verdict.label.find("8.0/9") != std::string::npos; }

}  // namespace tallow

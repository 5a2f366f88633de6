// The fast record filter against the plain rules, on a small database and a filter text
// both made from the input: the whole pass on one thread and on several, and the pass
// narrowed from the rows of the text's first part whenever that is said to be allowed.
#include "app/headless/recordfilter.h"
#include "tests/app/recordfilter_reference.h"

#include "core/vocabulary.h"

#include <cstdint>
#include <cstdlib>

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    tallow::Bytes bytes(std::size_t n) {
        n = std::min(n, size_ - std::min(pos_, size_));
        tallow::Bytes out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallow;
    Input in(data, size);

    // The filter: UTF-8 or Latin-1 text, so both non-Latin-1 characters and every byte value occur.
    const std::uint8_t head = in.byte();
    const Bytes filterBytes = in.bytes(head & 0x1F);
    const char* filterChars = reinterpret_cast<const char*>(filterBytes.data());
    const auto filterSize = static_cast<qsizetype>(filterBytes.size());
    const QString filter =
        (head & 0x20) ? QString::fromUtf8(filterChars, filterSize) : QString::fromLatin1(filterChars, filterSize);
    const std::uint8_t typeFilter = (head & 0x40) ? in.byte() : 0;

    Database db;
    db.valid = true;
    NotesMap notes;
    while (!in.empty() && db.records.size() < 64) {
        const std::uint8_t control = in.byte();
        const std::uint32_t gid = in.byte() | (control & 0x80 ? static_cast<std::uint32_t>(in.byte()) << 24 : 0u);
        const std::uint8_t type = in.byte();
        Record r = makeRecord(gid, type, Payload(in.bytes(control & 0x3F)));
        if (control & 0x40) r.flags |= kFlagEnc;
        db.records.push_back(r);
        if ((control & 0xC0) == 0xC0) notes[gid] = QString::fromLatin1(filterChars, filterSize / 2);
    }

    const NotesMap* notesPtr = (head & 0x80) ? &notes : nullptr;
    const std::vector<int> expected = reference::filterRecords(db, notesPtr, filter, typeFilter);
    if (filterRecords(db, notesPtr, filter, typeFilter) != expected) std::abort();
    if (filterRecords(db, notesPtr, filter, typeFilter, {3, 1u + filterBytes.size() % 5}) != expected) std::abort();

    // The text typed so far, the type chosen before it, and the rows they gave.
    const QString earlier = filter.left(filter.size() * (head & 0x03) / 4);
    const std::uint8_t earlierType = (head & 0x04) ? 0 : typeFilter;
    if (filterNarrows(earlier, earlierType, filter, typeFilter)) {
        const std::vector<int> before = reference::filterRecords(db, notesPtr, earlier, earlierType);
        if (filterRecordsAmong(db, notesPtr, filter, typeFilter, before) != expected) std::abort();
    }
    return 0;
}

#include "atoms/panetext.h"

#include "atoms/decoder.h"

#include <algorithm>

namespace tallow {

AtomListing::AtomListing(ByteView stream, const AtomTable& table) : stream_(stream), table_(table) {
    atomscan::Scanner scanner(stream_.data(), stream_.size());
    atomscan::Step step;
    for (;;) {
        const atomscan::State before = scanner.state();
        if (!scanner.next(step)) break;
        if (itemCount_ % kStride == 0) checkpoints_.push_back(before);
        ++itemCount_;
        longestData_ = std::max(longestData_, step.isValue ? std::size_t{1} : step.dataLen);
    }
    if (scanner.truncated()) tail_.emplace_back("/* stream truncated */");
    if (table_.isLoaded()) {
        tail_.emplace_back();  // the listing's last line feed leaves an empty line behind
    } else {
        // The note is a paragraph of its own: after a listing it needs one more line feed.
        if (lineCount() != 0) tail_.emplace_back();
        tail_.emplace_back();
        tail_.emplace_back(kAtomNamesMissingNote + 1);
    }
}

std::string AtomListing::line(std::size_t index) const {
    std::string out;
    if (index < lineCount()) appendLines(out, index, index + 1);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void AtomListing::appendLines(std::string& out, std::size_t from, std::size_t to) const {
    to = std::min(to, lineCount());
    if (from >= to) return;
    if (from < itemCount_) {
        const std::size_t itemsEnd = std::min(to, itemCount_);
        atomscan::Scanner scanner(stream_.data(), stream_.size(), checkpoints_[from / kStride]);
        atomscan::Step step;
        for (std::size_t skip = from % kStride; skip > 0; --skip) scanner.next(step);
        AtomLineWriter writer(table_);
        for (std::size_t i = from; i < itemsEnd && scanner.next(step); ++i) {
            writer.append(out, step);
            out += '\n';
        }
        from = itemsEnd;
    }
    for (std::size_t i = from; i < to; ++i) {
        const std::size_t t = i - itemCount_;
        out += tail_[t];
        if (t + 1 < tail_.size()) out += '\n';
    }
}

std::string atomsPaneText(ByteView decodedPayload, const AtomTable& table) {
    const AtomListing listing(decodedPayload, table);
    std::string text;
    listing.appendLines(text, 0, listing.lineCount());
    return text;
}

}  // namespace tallow

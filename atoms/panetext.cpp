#include "atoms/panetext.h"

#include "atoms/decoder.h"

#include <algorithm>

namespace tallow {

namespace {

// The lines after the items: the truncation remark, and the note when no names are loaded.
std::vector<std::string> tailLines(std::size_t itemCount, bool truncated, const AtomTable& table) {
    std::vector<std::string> tail;
    if (truncated) tail.emplace_back("/* stream truncated */");
    if (table.isLoaded()) {
        tail.emplace_back();  // the listing's last line feed leaves an empty line behind
    } else {
        // The note is a paragraph of its own: after a listing it needs one more line feed.
        if (itemCount + tail.size() != 0) tail.emplace_back();
        tail.emplace_back();
        tail.emplace_back(kAtomNamesMissingNote + 1);
    }
    return tail;
}

void appendTail(std::string& out, const std::vector<std::string>& tail, std::size_t from, std::size_t to) {
    for (std::size_t t = from; t < to; ++t) {
        out += tail[t];
        if (t + 1 < tail.size()) out += '\n';
    }
}

}  // namespace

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
    tail_ = tailLines(itemCount_, scanner.truncated(), table_);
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
    appendTail(out, tail_, from - itemCount_, to - itemCount_);
}

std::string atomsPaneText(ByteView decodedPayload, const AtomTable& table) {
    // The listing's lines in one walk: written whole, it needs no checkpoints.
    std::string text;
    text.reserve(decodedPayload.size() * 3);
    atomscan::Scanner scanner(decodedPayload.data(), decodedPayload.size());
    atomscan::Step step;
    AtomLineWriter writer(table);
    std::size_t items = 0;
    while (scanner.next(step)) {
        writer.append(text, step);
        text += '\n';
        ++items;
    }
    const std::vector<std::string> tail = tailLines(items, scanner.truncated(), table);
    appendTail(text, tail, 0, tail.size());
    return text;
}

}  // namespace tallow

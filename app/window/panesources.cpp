#include "app/window/panesources.h"

#include "app/headless/extract.h"

#include "atoms/panetext.h"


#include <algorithm>
#include <cstring>
#include <string>

namespace tallow {

namespace {

class AtomListingSource : public LineSource {
public:
    AtomListingSource(Payload stream, const AtomTable& table) : bytes_(std::move(stream)), listing_(bytes_.view(), table) {}

    qsizetype lineCount() const override { return static_cast<qsizetype>(listing_.lineCount()); }
    qsizetype lineLength(qsizetype index) const override { return line(index).size(); }
    QString lineSlice(qsizetype index, qsizetype from, qsizetype count) const override {
        return line(index).mid(from, count);
    }
    qsizetype widestLineHint() const override {
        // "atom$", a name of usual length, " <", the digits, ">".
        return 48 + 2 * static_cast<qsizetype>(listing_.longestDataField());
    }

    qsizetype findLine(const QString& needle, qsizetype from, bool forward) const override {
        const qsizetype count = lineCount();
        if (count == 0 || needle.isEmpty()) return -1;
        from = std::clamp<qsizetype>(from, 0, count - 1);
        // Whole batches of lines at a time: far quicker than line by line on a long listing.
        // Forward: from `from` to the end, then from the top; backward: from `from` up to the
        // top, then from the end. Within a range the batches go the search's way, so the
        // first match found is the nearest one.
        constexpr qsizetype kBatch = 4096;
        constexpr qsizetype kAcrossLines = -2;
        std::string batch;
        const auto search = [&](qsizetype lo, qsizetype hi) -> qsizetype {
            for (qsizetype done = 0; done < hi - lo; done += kBatch) {
                const qsizetype begin = forward ? lo + done : std::max(lo, hi - done - kBatch);
                const qsizetype end = forward ? std::min(hi, begin + kBatch) : hi - done;
                batch.clear();
                listing_.appendLines(batch, static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
                const QString text = QString::fromUtf8(batch.data(), static_cast<qsizetype>(batch.size()));
                const qsizetype at = forward ? text.indexOf(needle, 0, Qt::CaseInsensitive)
                                             : text.lastIndexOf(needle, -1, Qt::CaseInsensitive);
                if (at < 0) continue;
                if (QStringView(text).mid(at, needle.size()).contains(QLatin1Char('\n'))) return kAcrossLines;
                return begin + QStringView(text).left(at).count(QLatin1Char('\n'));
            }
            return -1;
        };
        qsizetype found = forward ? search(from, count) : search(0, from + 1);
        if (found == -1) found = forward ? search(0, from) : search(from + 1, count);
        // A needle that spans a line break matches no single line: ask line by line.
        if (found == kAcrossLines) return LineSource::findLine(needle, from, forward);
        return found;
    }

private:
    // The last line asked for: painting asks for its length and then its text.
    QString line(qsizetype index) const {
        if (index != cachedIndex_) {
            const std::string bytes = listing_.line(static_cast<std::size_t>(index));
            cachedLine_ = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
            cachedIndex_ = index;
        }
        return cachedLine_;
    }

    Payload bytes_;
    AtomListing listing_;
    mutable qsizetype cachedIndex_ = -1;
    mutable QString cachedLine_;
};

// Lines of a text record over its bytes. Byte offsets serve as character positions for Latin-1
// and for ASCII; a UTF-8 line is decoded when asked for, and a long one through saved points
// every few thousand characters, so no line is ever decoded whole to show a part of it.
class TextRecordSource : public LineSource {
public:
    explicit TextRecordSource(Payload bytes) : bytes_(std::move(bytes)) {
        const std::uint8_t* p = bytes_.data();
        const std::size_t size = bytes_.size();
        utf8_ = isValidUtf8(bytes_.view());
        bool ascii = true;
        starts_.push_back(0);
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t b = p[i];
            if (b >= 0x80) {
                ascii = false;
                // U+2029, the paragraph separator, ends a line too.
                if (utf8_ && b == 0xE2 && i + 2 < size && p[i + 1] == 0x80 && p[i + 2] == 0xA9) {
                    widest_ = std::max<std::size_t>(widest_, i - lineStart);
                    i += 2;
                    lineStart = i + 1;
                    starts_.push_back(static_cast<std::uint32_t>(lineStart));
                }
                continue;
            }
            if (b != '\n' && b != '\r') continue;
            widest_ = std::max<std::size_t>(widest_, i - lineStart);
            if (b == '\r' && i + 1 < size && p[i + 1] == '\n') ++i;
            lineStart = i + 1;
            starts_.push_back(static_cast<std::uint32_t>(lineStart));
        }
        widest_ = std::max<std::size_t>(widest_, size - lineStart);
        wide_ = utf8_ && !ascii;  // only then do characters and bytes differ
    }

    qsizetype lineCount() const override { return static_cast<qsizetype>(starts_.size()); }

    qsizetype lineLength(qsizetype index) const override {
        if (index < 0 || index >= lineCount()) return 0;
        if (!wide_) return static_cast<qsizetype>(byteLength(index));
        if (byteLength(index) <= kShortLine) return shortLine(index).size();
        return longLine(index).chars;
    }

    QString lineSlice(qsizetype index, qsizetype from, qsizetype count) const override {
        if (index < 0 || index >= lineCount() || from < 0 || count <= 0) return QString();
        const std::size_t start = starts_[static_cast<std::size_t>(index)];
        const std::size_t length = byteLength(index);
        const auto* data = reinterpret_cast<const char*>(bytes_.data()) + start;
        if (!wide_) {
            if (static_cast<std::size_t>(from) >= length) return QString();
            const qsizetype n = std::min<qsizetype>(count, static_cast<qsizetype>(length) - from);
            return utf8_ ? QString::fromUtf8(data + from, n) : QString::fromLatin1(data + from, n);
        }
        if (length <= kShortLine) return shortLine(index).mid(from, count);
        // From the saved point at or before `from`, decode a stretch that surely holds the slice.
        const LongLine& line = longLine(index);
        const std::size_t k = std::min(line.points.size() - 1, static_cast<std::size_t>(from / kPointChars));
        const auto [byteAt, charAt] = line.points[k];
        std::size_t stop = std::min(length, byteAt + 4 * static_cast<std::size_t>(from - charAt + count) + 4);
        while (stop < length && (static_cast<std::uint8_t>(data[stop]) & 0xC0) == 0x80) ++stop;
        const QString stretch = QString::fromUtf8(data + byteAt, static_cast<qsizetype>(stop - byteAt));
        return stretch.mid(from - charAt, count);
    }

    qsizetype widestLineHint() const override { return static_cast<qsizetype>(widest_); }

private:
    static constexpr std::size_t kShortLine = 64 * 1024;
    static constexpr qsizetype kPointChars = 4096;

    struct LongLine {
        qsizetype index = -1;
        qsizetype chars = 0;
        std::vector<std::pair<std::size_t, qsizetype>> points;  // (byte, character) pairs
    };

    std::size_t byteLength(qsizetype index) const {
        const std::size_t start = starts_[static_cast<std::size_t>(index)];
        if (index + 1 == lineCount()) return bytes_.size() - start;
        std::size_t end = starts_[static_cast<std::size_t>(index) + 1];
        const std::uint8_t* p = bytes_.data();
        // Step back over what ended the line: "\r\n", "\r", "\n" or U+2029.
        if (end >= start + 3 && p[end - 3] == 0xE2 && p[end - 2] == 0x80 && p[end - 1] == 0xA9 && utf8_) return end - 3 - start;
        --end;
        if (p[end] == '\n' && end > start && p[end - 1] == '\r') --end;
        return end - start;
    }

    const QString& shortLine(qsizetype index) const {
        if (index != cachedIndex_) {
            const auto* data = reinterpret_cast<const char*>(bytes_.data()) + starts_[static_cast<std::size_t>(index)];
            cachedLine_ = QString::fromUtf8(data, static_cast<qsizetype>(byteLength(index)));
            cachedIndex_ = index;
        }
        return cachedLine_;
    }

    const LongLine& longLine(qsizetype index) const {
        if (long_.index == index) return long_;
        long_ = LongLine{index, 0, {}};
        const std::uint8_t* p = bytes_.data() + starts_[static_cast<std::size_t>(index)];
        const std::size_t length = byteLength(index);
        qsizetype nextPoint = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t b = p[i];
            if ((b & 0xC0) == 0x80) continue;  // inside a character
            if (long_.chars >= nextPoint) {
                long_.points.emplace_back(i, long_.chars);
                nextPoint = long_.chars + kPointChars;
            }
            long_.chars += b >= 0xF0 ? 2 : 1;  // four-byte forms take two UTF-16 units
        }
        if (long_.points.empty()) long_.points.emplace_back(0, 0);
        return long_;
    }

    Payload bytes_;
    bool utf8_ = false;
    bool wide_ = false;
    std::vector<std::uint32_t> starts_;
    std::size_t widest_ = 0;
    mutable qsizetype cachedIndex_ = -1;
    mutable QString cachedLine_;
    mutable LongLine long_;
};

}  // namespace

std::unique_ptr<LineSource> textRecordSource(Payload bytes) { return std::make_unique<TextRecordSource>(std::move(bytes)); }

std::unique_ptr<LineSource> atomListingSource(Payload stream, const AtomTable& table) {
    return std::make_unique<AtomListingSource>(std::move(stream), table);
}

QString textRecordText(ByteView bytes) { return decodeRecordText(bytes); }

}  // namespace tallow

#include "app/window/panesources.h"

#include "atoms/panetext.h"

#include <QStringDecoder>

#include <algorithm>
#include <string>

namespace tallow {

namespace {

class AtomListingSource : public LineSource {
public:
    AtomListingSource(ByteView stream, const AtomTable& table)
        : bytes_(stream.begin(), stream.end()), listing_(ByteView(bytes_), table) {}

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
        constexpr qsizetype kBatch = 4096;
        std::string batch;
        for (qsizetype done = 0; done < count + kBatch; done += kBatch) {
            qsizetype begin = 0;
            qsizetype end = 0;
            if (forward) {
                begin = from + done;
                if (begin >= count) begin -= count;
                end = std::min(begin + kBatch, count);
            } else {
                end = from - done + 1;
                if (end <= 0) end += count;
                begin = std::max<qsizetype>(0, end - kBatch);
            }
            batch.clear();
            listing_.appendLines(batch, static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
            const QString text = QString::fromUtf8(batch.data(), static_cast<qsizetype>(batch.size()));
            const qsizetype at = forward ? text.indexOf(needle, 0, Qt::CaseInsensitive)
                                         : text.lastIndexOf(needle, -1, Qt::CaseInsensitive);
            if (at >= 0 && !QStringView(text).mid(at, needle.size()).contains(QLatin1Char('\n')))
                return begin + QStringView(text).left(at).count(QLatin1Char('\n'));
            if (at >= 0) return LineSource::findLine(needle, from, forward);
        }
        return -1;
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

    Bytes bytes_;
    AtomListing listing_;
    mutable qsizetype cachedIndex_ = -1;
    mutable QString cachedLine_;
};

}  // namespace

std::unique_ptr<LineSource> atomListingSource(ByteView stream, const AtomTable& table) {
    return std::make_unique<AtomListingSource>(stream, table);
}

QString textRecordText(ByteView bytes) {
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    const auto size = static_cast<qsizetype>(bytes.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(data, size));
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(data, size);
}

}  // namespace tallow

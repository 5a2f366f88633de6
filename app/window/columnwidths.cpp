#include "app/window/columnwidths.h"

#include "app/window/recordtablemodel.h"
#include "core/vocabulary.h"

#include <algorithm>
#include <bitset>

namespace tallow {

namespace {

// The longer of two texts; on a tie the first.
const QString& longer(const QString& a, const QString& b) { return b.size() > a.size() ? b : a; }

}  // namespace

QStringList widestColumnTexts(const Database& db, const NotesMap* notes, const QLocale& locale, int maxNoteChars) {
    std::uint32_t maxGid = 0, maxLength = 0, maxOffset = 0;
    std::bitset<256> types, flagBits;
    for (const Record& r : db.records) {
        maxGid = std::max(maxGid, r.gid);
        maxLength = std::max(maxLength, r.length);
        maxOffset = std::max(maxOffset, r.offset);
        types.set(r.typeLetter());
        flagBits.set(static_cast<std::uint8_t>(r.flags >> 8));
    }

    QStringList texts;
    for (int column = 0; column < RecordTableModel::ColumnCount; ++column) texts << QString();
    const qulonglong lastIndex = db.records.empty() ? 0 : db.records.size() - 1;
    texts[RecordTableModel::ColIndex] = locale.toString(lastIndex);
    texts[RecordTableModel::ColGid] = locale.toString(qulonglong(maxGid));
    texts[RecordTableModel::ColGidHex] = QString::fromStdString(gidText(maxGid));
    texts[RecordTableModel::ColLength] = locale.toString(qulonglong(maxLength));
    texts[RecordTableModel::ColOffset] = locale.toString(qulonglong(maxOffset));

    // The flags text depends on the flag bits (the high byte); its hex digits are as wide
    // whatever the type letter, so "ff" stands for every low byte.
    for (int letter = 0; letter < 256; ++letter) {
        if (!types.test(static_cast<std::size_t>(letter))) continue;
        texts[RecordTableModel::ColType] = longer(texts[RecordTableModel::ColType],
                                                  QString::fromStdString(typeName(static_cast<std::uint8_t>(letter))));
    }
    for (int high = 0; high < 256; ++high) {
        if (!flagBits.test(static_cast<std::size_t>(high))) continue;
        Record sample;
        sample.flags = static_cast<std::uint16_t>((high << 8) | 0xff);
        texts[RecordTableModel::ColFlags] =
            longer(texts[RecordTableModel::ColFlags], QString::fromStdString(flagsColumnText(sample)));
    }

    if (notes != nullptr) {
        const QString* longest = nullptr;
        for (const auto& [gid, note] : *notes)
            if (longest == nullptr || note.size() > longest->size()) longest = &note;
        if (longest != nullptr) {
            QString shown = longest->left(maxNoteChars);
            shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
            texts[RecordTableModel::ColNote] = shown;
        }
    }
    return texts;
}

}  // namespace tallow

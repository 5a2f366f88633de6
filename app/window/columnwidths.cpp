/*
 * Reduces the records to a few maxima and two sets of values, then builds the column texts from
 * those alone. The largest number stands for its whole column without any measuring, while type
 * names and flags texts compete through `wider`. The note column needs its own pass over the
 * notes. A column that gets no value keeps its empty text, so the list still has one entry per
 * column.
 */
#include "app/window/columnwidths.h"

#include "app/window/recordtablemodel.h"
#include "core/vocabulary.h"

#include <algorithm>
#include <bitset>
#include <memory>

namespace tallow {

namespace {

}  // namespace

QStringList widestColumnTexts(const Database& db, const NotesMap* notes, const QLocale& locale, int maxNoteChars,
                              const TextWidthFn& width) {
    const TextWidthFn measure = width ? width : [](const QString& text) { return qreal(text.size()); };
    // The wider of two texts; on a tie the first.
    auto wider = [&measure](const QString& a, const QString& b) { return measure(b) > measure(a) ? b : a; };
    std::uint32_t maxGid = 0, maxLength = 0, maxOffset = 0;
    std::bitset<256> types;
    // Every flags word present, at most 65,536 texts to measure whatever the database's size.
    auto flagWords = std::make_unique<std::bitset<65536>>();
    for (const Record& r : db.records) {
        maxGid = std::max(maxGid, r.gid);
        maxLength = std::max(maxLength, r.length);
        maxOffset = std::max(maxOffset, r.offset);
        types.set(r.typeLetter());
        flagWords->set(r.flags);
    }

    QStringList texts;
    for (int column = 0; column < RecordTableModel::ColumnCount; ++column) texts << QString();
    // With no records, size() - 1 would wrap round to the largest unsigned value. Three records
    // give 2, as the index counts from 0.
    const qulonglong lastIndex = db.records.empty() ? 0 : db.records.size() - 1;
    texts[RecordTableModel::ColIndex] = locale.toString(lastIndex);
    texts[RecordTableModel::ColGid] = locale.toString(qulonglong(maxGid));
    texts[RecordTableModel::ColGidHex] = QString::fromStdString(gidText(maxGid));
    texts[RecordTableModel::ColLength] = locale.toString(qulonglong(maxLength));
    texts[RecordTableModel::ColOffset] = locale.toString(qulonglong(maxOffset));

    for (int letter = 0; letter < 256; ++letter) {
        if (!types.test(static_cast<std::size_t>(letter))) continue;
        // The cell starts out empty, and a later name replaces an earlier one only if it is
        // strictly wider.
        texts[RecordTableModel::ColType] = wider(texts[RecordTableModel::ColType],
                                                 QString::fromStdString(typeName(static_cast<std::uint8_t>(letter))));
    }
    for (std::size_t word = 0; word < flagWords->size(); ++word) {
        if (!flagWords->test(word)) continue;
        Record sample;
        sample.flags = static_cast<std::uint16_t>(word);
        texts[RecordTableModel::ColFlags] =
            wider(texts[RecordTableModel::ColFlags], QString::fromStdString(flagsColumnText(sample)));
    }

    if (notes != nullptr) {
        // Compares lengths in characters, not drawn widths; on a tie the note met first stays.
        const QString* longest = nullptr;
        for (const auto& [gid, note] : *notes)
            if (longest == nullptr || note.size() > longest->size()) longest = &note;
        if (longest != nullptr) {
            // Each newline becomes exactly one space, so the cut length still holds afterwards.
            QString shown = longest->left(maxNoteChars);
            shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
            texts[RecordTableModel::ColNote] = shown;
        }
    }
    return texts;
}

}  // namespace tallow

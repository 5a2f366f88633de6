/*
 * Finds the rows that a filter text and a type letter select, testing one record after another.
 * The text is read once before the loop: as it stands, as a byte pattern when it looks like hex,
 * and as an atom number when it is a small integer. A record of the wanted type is taken at its
 * first match, so rows come out in ascending order without repeats.
 */
#pragma once
// The record filter written the plain way, straight from its rules, with Qt strings and
// the full atom decoder: the fast filter must give exactly the same rows.

#include "app/headless/notes.h"
#include "atoms/atomtable.h"
#include "atoms/decoder.h"
#include "core/database.h"
#include "core/vocabulary.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

namespace tallow::reference {

inline std::vector<int> filterRecords(const Database& db, const NotesMap* notes, const QString& text,
                                      std::uint8_t typeLetter) {
    const QString f = text.trimmed();

    QByteArray pattern;
    QString s = f;
    s.remove(QLatin1Char(' '));
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9a-fA-F]*$"));
    // Spaces are dropped first, so "de ad" also searches for the bytes DE AD. "abc" has an odd
    // count and stays text only.
    if (s.size() >= 4 && s.size() % 2 == 0 && !f.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) &&
        hexDigits.match(s).hasMatch())
        pattern = QByteArray::fromHex(s.toLatin1());

    std::optional<std::int32_t> atom;
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (integer.match(f).hasMatch()) {
        bool ok = false;
        const qlonglong v = f.toLongLong(&ok);
        if (ok && v >= 0 && v <= 65535) atom = static_cast<std::int32_t>(v);
    }

    std::vector<int> rows;
    for (std::size_t i = 0; i < db.records.size(); ++i) {
        const Record& r = db.records[i];
        if (typeLetter != 0 && r.typeLetter() != typeLetter) continue;
        auto take = [&] {
            if (f.isEmpty()) return true;
            if (QString::number(r.gid).contains(f, Qt::CaseInsensitive)) return true;
            // The number is padded to eight digits: gid 26 is "0x0000001a", which "1A" finds and
            // "0x1a" does not.
            if (QStringLiteral("0x%1").arg(r.gid, 8, 16, QLatin1Char('0')).contains(f, Qt::CaseInsensitive)) return true;
            if (QString::fromStdString(typeName(r)).contains(f, Qt::CaseInsensitive)) return true;
            if (notes) {
                const auto it = notes->find(r.gid);
                if (it != notes->end() && it->second.contains(f, Qt::CaseInsensitive)) return true;
            }
            const Bytes b = decodedPayload(r);
            const QByteArray raw(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
            if (QString::fromLatin1(raw).contains(f, Qt::CaseInsensitive)) return true;
            if (!pattern.isEmpty() && raw.size() >= pattern.size() && raw.contains(pattern)) return true;
            if (atom && r.typeLetter() == 'a') {
                // An empty table will do, since only atom numbers are compared, not names.
                const AtomTable table;
                for (const AtomItem& item : decodeAtomStream(b.data(), b.size(), table).items)
                    if (item.atom == *atom) return true;
            }
            return false;
        };
        if (take()) rows.push_back(static_cast<int>(i));
    }
    return rows;
}

}  // namespace tallow::reference

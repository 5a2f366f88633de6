// Record editing: add, delete, flags, payload replace and export, and exporting a range.
#include "app/window/mainwindow.h"

#include "app/headless/filenames.h"
#include "app/window/busywork.h"
#include "app/window/prompter.h"
#include "app/window/recordtablemodel.h"
#include "app/window/savetarget.h"
#include "app/window/undocommands.h"
#include "core/fileimage.h"
#include "core/platformfs.h"
#include "core/vocabulary.h"
#include "core/writer.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QUndoStack>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>


namespace tallow {

namespace {

const QString kAllDatabasesFilter = QStringLiteral("AOL databases (*.idx);;All files (*)");

// A record's length is 32 bits: no payload is longer.
constexpr std::uint64_t kLargestPayload = std::numeric_limits<std::uint32_t>::max();

// A record's data read from a file the user chose: the payload, or why there is none.
struct DataFileRead {
    std::optional<Payload> payload;
    QString problem;  // in words fit for a message
};

// Reads the file at `path` (the name's bytes as the user gave them) whole. Only a regular
// file is taken: a device would never end and a pipe could hold the read forever, so both
// are refused before anything is read. Runs off the window's thread.
DataFileRead readDataFile(const QString& path) {
    const std::string name = fileNameBytes(path).toStdString();
    const QString notAFile = QStringLiteral("It is not a regular file (a device, a pipe or a socket), "
                                            "so it cannot be a record's data.");
    // Opened without blocking, so a pipe that nobody writes does not hold the open.
    PathKind kind = PathKind::Missing;
    if (probeReadable(name, kind) == 0 && kind == PathKind::Other) return {std::nullopt, notAFile};
    ReadFailure failure = ReadFailure::None;
    std::string error;
    const std::shared_ptr<const SharedBuffer> image = readFileImage(name, &failure, &error, kLargestPayload);
    if (image && failure == ReadFailure::None) {
        if (image->size() <= kLargestPayload) return {Payload(image, 0, image->size()), QString()};
        failure = ReadFailure::TooLarge;
    }
    switch (failure) {
    case ReadFailure::NotRegular:
        return {std::nullopt, notAFile};
    case ReadFailure::TooLarge:
        return {std::nullopt, QStringLiteral("It is larger than a record can hold (%1 bytes).").arg(kLargestPayload)};
    case ReadFailure::OutOfMemory:
        return {std::nullopt, QStringLiteral("There is not enough memory to read it.")};
    default:
        break;
    }
    return {std::nullopt, error.empty() ? QStringLiteral("The system gave no reason.") : QString::fromLocal8Bit(error)};
}

// The box text for a data file that could not be read.
QString cannotReadText(const QString& path, const QString& problem) {
    return QStringLiteral("Cannot read ") + fileProblemText(shownFileName(path), problem);
}

// Digits only, in the given base, up to `max`; no sign, no spaces, no prefix.
std::optional<std::uint64_t> parseUnsigned(const QString& digits, int base, std::uint64_t max) {
    if (digits.isEmpty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : digits) {
        const int digit = c.isDigit() && c.unicode() < 0x80 ? c.unicode() - '0'
                          : base == 16 && c >= QLatin1Char('a') && c <= QLatin1Char('f') ? c.unicode() - 'a' + 10
                          : base == 16 && c >= QLatin1Char('A') && c <= QLatin1Char('F') ? c.unicode() - 'A' + 10
                                                                                          : -1;
        if (digit < 0) return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > max) return std::nullopt;
    }
    return value;
}

// "0x" (lower-case x) starts a hexadecimal gid; anything else is read as decimal.
std::optional<std::uint32_t> parseGid(const QString& text) {
    const auto value = text.startsWith(QLatin1String("0x"))
                           ? parseUnsigned(text.mid(2), 16, std::numeric_limits<std::uint32_t>::max())
                           : parseUnsigned(text, 10, std::numeric_limits<std::uint32_t>::max());
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

QString gid8(std::uint32_t gid) { return QString::fromStdString(gidHex8(gid)); }

std::uint8_t typeLetterOfChoice(const QString& choice) {
    if (choice.contains(QLatin1String("(a)"))) return 'a';
    if (choice.contains(QLatin1String("(p)"))) return 'p';
    if (choice.contains(QLatin1String("(t)"))) return 't';
    if (choice.contains(QLatin1String("(l)"))) return 'l';
    return 'b';
}

// The type name of an unknown letter is quoted text taken from the file; it must not turn
// the proposed name into a path into another folder or a name the file system refuses.
QString exportFileNameFor(const Record& record) {
    QString name = QStringLiteral("rec_gid%1_%2.bin").arg(gid8(record.gid), QString::fromStdString(typeName(record)));
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
    return name;
}

QString backupSuffix(const std::string& backupPath) {
    if (backupPath.empty()) return QString();
    return QStringLiteral("  (backup: ") + QFileInfo(QString::fromStdString(backupPath)).fileName() +
           QStringLiteral(")");
}

}  // namespace

void MainWindow::onAddRecord() {
    if (!m_database.valid) return;
    const QString title = QStringLiteral("Add record");

    bool ok = false;
    const QString gidText =
        m_prompter->text(title, QStringLiteral("GID (decimal or 0x-hex):"), QStringLiteral("0x"), &ok).trimmed();
    if (!ok || gidText.isEmpty()) return;
    const auto gid = parseGid(gidText);
    if (!gid) {
        m_prompter->warning(title, QStringLiteral("Invalid GID."));
        return;
    }

    const QStringList types = {QStringLiteral("atoms (a)"), QStringLiteral("picture (p)"), QStringLiteral("text (t)"),
                               QStringLiteral("binary (b)"), QStringLiteral("list (l)")};
    const QString choice = m_prompter->item(title, QStringLiteral("Type:"), types, 3, false, &ok);
    if (!ok) return;
    const std::uint8_t letter = typeLetterOfChoice(choice);

    QByteArray data;
    std::optional<Payload> dataFile;
    if (letter == 't') {
        const QString text = m_prompter->multiLineText(title, QStringLiteral("Text:"), QString(), &ok);
        if (!ok) return;
        data = text.toUtf8();
    } else {
        const QString path = m_prompter->openFileName(QStringLiteral("Record data (cancel for empty)"), QString(), QString());
        if (!path.isEmpty()) {
            DataFileRead read = runBusy(this, QStringLiteral("Reading %1\u2026").arg(shownFileName(QFileInfo(path).fileName())),
                                        [&path] { return readDataFile(path); });
            if (!read.payload) {
                m_prompter->warning(title, cannotReadText(path, read.problem));
                return;
            }
            dataFile = std::move(*read.payload);
        }
    }
    Payload payload = dataFile ? std::move(*dataFile) : Payload(Bytes(data.begin(), data.end()));

    const std::int64_t existing = findRecordByGid(m_database, *gid);
    if (existing < 0) {
        m_undoStack->push(new AddRecordCommand(*this, makeRecord(*gid, letter, std::move(payload))));
        return;
    }
    const auto answer = m_prompter->question(
        title, QStringLiteral("GID 0x%1 already exists (idx %2). Replace its data?").arg(gid8(*gid)).arg(existing),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    m_undoStack->push(new ReplacePayloadCommand(*this, static_cast<int>(existing), std::move(payload)));
}

// Deletes the selected records, after naming them; Return answers No.
void MainWindow::onDeleteRecord() {
    const std::vector<int> indexes = selectedRecordIndexes();
    if (indexes.empty() || static_cast<std::size_t>(indexes.back()) >= m_database.records.size()) return;

    QString question;
    if (indexes.size() == 1) {
        const int index = indexes.front();
        question = QStringLiteral("Delete record idx %1 (gid 0x%2)?")
                       .arg(index)
                       .arg(gid8(m_database.records[static_cast<std::size_t>(index)].gid));
    } else {
        constexpr std::size_t kNamed = 10;
        question = QStringLiteral("Delete %1 records?").arg(indexes.size());
        for (std::size_t i = 0; i < std::min(indexes.size(), kNamed); ++i)
            question += QLatin1Char('\n') +
                        recordName(indexes[i], m_database.records[static_cast<std::size_t>(indexes[i])].gid);
        if (indexes.size() > kNamed) question += QStringLiteral("\n\u2026 and %1 more").arg(indexes.size() - kNamed);
    }
    const auto answer = m_prompter->question(QStringLiteral("Delete record"), question,
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    m_undoStack->push(new DeleteRecordsCommand(*this, indexes));
}

void MainWindow::onEditFlags() {
    const int index = singleSelectedRecord();
    if (index < 0 || static_cast<std::size_t>(index) >= m_database.records.size()) return;
    const Record& record = m_database.records[static_cast<std::size_t>(index)];
    const QString title = QStringLiteral("Edit flags");

    const QString label = QStringLiteral("Flags word (hex) for record %1.\nLow byte = type char; bits 8-13 = "
                                         "comp/enc/del/exp/dod/perm.")
                              .arg(recordName(index, record.gid));
    const QString initial = QStringLiteral("0x%1").arg(record.flags, 4, 16, QLatin1Char('0'));
    bool ok = false;
    QString answer = m_prompter->text(title, label, initial, &ok);
    if (!ok) return;

    answer = answer.trimmed();
    if (answer.startsWith(QLatin1String("0x"))) answer.remove(0, 2);
    const auto flags = parseUnsigned(answer, 16, 0xFFFF);
    if (!flags) {
        m_prompter->warning(title, QStringLiteral("Invalid hex value."));
        return;
    }
    m_undoStack->push(new SetFlagsCommand(*this, index, static_cast<std::uint16_t>(*flags)));
}

void MainWindow::onReplaceData() {
    const int index = singleSelectedRecord();
    if (index < 0 || static_cast<std::size_t>(index) >= m_database.records.size()) return;

    const QString path = m_prompter->openFileName(
        QStringLiteral("Replace data of record %1 from file")
            .arg(recordName(index, m_database.records[static_cast<std::size_t>(index)].gid)),
        QString(), QString());
    if (path.isEmpty()) return;
    DataFileRead read = runBusy(this, QStringLiteral("Reading %1\u2026").arg(shownFileName(QFileInfo(path).fileName())),
                                [&path] { return readDataFile(path); });
    if (!read.payload) {
        m_prompter->warning(QStringLiteral("Replace data"), cannotReadText(path, read.problem));
        return;
    }
    // Stored as they are: an enc record keeps its bit and holds the file's bytes unchanged.
    m_undoStack->push(new ReplacePayloadCommand(*this, index, std::move(*read.payload)));
}

void MainWindow::onExportData() {
    const int index = singleSelectedRecord();
    if (index < 0 || static_cast<std::size_t>(index) >= m_database.records.size()) return;
    const Record& record = m_database.records[static_cast<std::size_t>(index)];

    const QString path =
        m_prompter->saveFileName(QStringLiteral("Export record payload"), exportFileNameFor(record), QString());
    if (path.isEmpty()) return;

    // Written beside the target and renamed over it only when complete, so a failed write
    // never leaves a half-written file or spoils the file that was there.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        const Bytes bytes = decodedPayload(record);
        written = file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
                      static_cast<qint64>(bytes.size()) &&
                  file.commit();
    }
    if (!written) {
        file.cancelWriting();
        m_prompter->warning(QStringLiteral("Export data"), QStringLiteral("Cannot write ") + path);
        return;
    }
    showStatus(QStringLiteral("Exported ") + QFileInfo(path).fileName(), 5000);
}

void MainWindow::onExportRange() {
    if (!m_database.valid || m_database.records.empty()) return;
    const int last = static_cast<int>(std::min<std::size_t>(m_database.records.size() - 1,
                                                            static_cast<std::size_t>(std::numeric_limits<int>::max())));
    const QString title = QStringLiteral("Export records");

    int firstDefault = 0;
    int lastDefault = last;
    if (const std::vector<int> selected = selectedRecordIndexes(); !selected.empty()) {
        firstDefault = selected.front();
        lastDefault = selected.back();
    }

    bool ok = false;
    int first = m_prompter->integer(title, QStringLiteral("First record index (0 \u2013 %1):").arg(last),
                                          firstDefault, 0, last, 1, &ok);
    if (!ok) return;
    first = std::clamp(first, 0, last);
    int end = m_prompter->integer(title, QStringLiteral("Last record index (%1 \u2013 %2):").arg(first).arg(last),
                                        std::max(lastDefault, first), first, last, 1, &ok);
    if (!ok) return;
    end = std::clamp(end, first, last);

    Database range;
    range.header = m_database.header;
    range.valid = true;
    for (int i = first; i <= end; ++i) addRecord(range, m_database.records[static_cast<std::size_t>(i)]);

    const QString path = m_prompter->saveFileName(QStringLiteral("Export records to .idx"),
                                                  proposedCopyName(m_filePath, QStringLiteral("-records-%1-%2").arg(first).arg(end)),
                                                  kAllDatabasesFilter);
    if (path.isEmpty()) return;
    const bool overOpenFile = isSameFile(path, m_filePath);
    if (overOpenFile &&
        m_prompter->question(title,
                             QStringLiteral("%1 is the database open in this window.\n\nReplace it with records %2\u2013%3 "
                                            "only? The window will then show the file as written.")
                                 .arg(path, QString::number(first), QString::number(end)) +
                                 (m_modified ? QStringLiteral("\n\nUnsaved edits that the new file leaves out will be lost.")
                                               : QString()),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    // Over the open file its notes stay; elsewhere the target's own sidecar is kept beside its backup.
    const DatabaseSave saved = runBusy(this, QStringLiteral("Exporting records\u2026"), [&] {
        return overOpenFile ? saveDatabaseKeepingNotes(range, path) : saveDatabaseWithNotes(range, path, nullptr);
    });
    if (!saved.ok) {
        m_prompter->critical(title, couldNotWriteText(path, saved.error));
        return;
    }
    const std::string backup = saved.backupPath.toStdString();
    if (overOpenFile) openDatabase(path);
    showStatus(QStringLiteral("Exported records %1\u2013%2 (%3) to %4")
                       .arg(first)
                       .arg(end)
                       .arg(range.records.size())
                       .arg(QFileInfo(path).fileName()) +
                   backupSuffix(backup),
               8000);
}

}  // namespace tallow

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

#include <QCoreApplication>
#include <QDir>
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

QString allDatabasesFilter() { return QCoreApplication::translate("tallow::MainWindow", "AOL databases (*.idx);;All files (*)"); }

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
    const QString notAFile = QCoreApplication::translate("tallow::MainWindow", "It is not a regular file (a device, a pipe or a socket), "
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
        //: %1 is the largest payload size in bytes
        return {std::nullopt, QCoreApplication::translate("tallow::MainWindow", "It is larger than a record can hold (%1 bytes).").arg(kLargestPayload)};
    case ReadFailure::OutOfMemory:
        return {std::nullopt, QCoreApplication::translate("tallow::MainWindow", "There is not enough memory to read it.")};
    default:
        break;
    }
    return {std::nullopt, error.empty() ? QCoreApplication::translate("tallow::MainWindow", "The system gave no reason.") : QString::fromLocal8Bit(error)};
}

// The box text for a data file that could not be read.
QString cannotReadText(const QString& path, const QString& problem) {
    return
        //: %1 is a file name and the reason it cannot be read
        QCoreApplication::translate("tallow::MainWindow", "Cannot read %1").arg(fileProblemText(shownFileName(path), problem));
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

// The record types Add record offers, in the order shown.
constexpr std::pair<const char*, std::uint8_t> kAddableTypes[] = {
    {QT_TRANSLATE_NOOP("tallow::MainWindow", "atoms (a)"), 'a'},
    {QT_TRANSLATE_NOOP("tallow::MainWindow", "picture (p)"), 'p'},
    {QT_TRANSLATE_NOOP("tallow::MainWindow", "text (t)"), 't'},
    {QT_TRANSLATE_NOOP("tallow::MainWindow", "binary (b)"), 'b'},
    {QT_TRANSLATE_NOOP("tallow::MainWindow", "list (l)"), 'l'}};
constexpr int kDefaultAddableType = 3;  // binary

// The type name of an unknown letter is quoted text taken from the file; it must not turn
// the proposed name into a path into another folder or a name the file system refuses.
QString exportFileNameFor(const Record& record) {
    QString name = QStringLiteral("rec_gid%1_%2.bin").arg(gid8(record.gid), QString::fromStdString(typeName(record)));
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
    return name;
}

// What Replace data and Add record say when the record is coded: the data given is what the
// record holds decoded, and it is coded on the way in.
QString storedCodedText() { return QCoreApplication::translate("tallow::MainWindow", "The record is stored coded; the file is taken as its decoded content."); }

QString backupSuffix(const std::string& backupPath) {
    if (backupPath.empty()) return QString();
    //: %1 is the backup's file name
    return QCoreApplication::translate("tallow::MainWindow", "  (backup: %1)")
        .arg(QFileInfo(QString::fromStdString(backupPath)).fileName());
}

}  // namespace

// Record data files (added, replaced, exported) share one remembered folder.
const QString kDataFiles = QStringLiteral("data");

void MainWindow::onAddRecord() {
    if (!m_database.valid) return;
    const QString title = tr("Add record");

    bool ok = false;
    const QString gidText =
        m_prompter->text(title, tr("GID (decimal or 0x-hex):"), QStringLiteral("0x"), &ok).trimmed();
    if (!ok || gidText.isEmpty()) return;
    const auto gid = parseGid(gidText);
    if (!gid) {
        m_prompter->warning(title, tr("Invalid GID."));
        return;
    }

    QStringList types;
    for (const auto& [text, typeLetter] : kAddableTypes) types << tr(text);
    const int choice = m_prompter->choiceIndex(title, tr("Type:"), types, kDefaultAddableType);
    if (choice < 0) return;
    const std::uint8_t letter = kAddableTypes[choice].second;

    QByteArray data;
    std::optional<Payload> dataFile;
    if (letter == 't') {
        const QString text = m_prompter->multiLineText(title, tr("Text:"), QString(), &ok);
        if (!ok) return;
        data = text.toUtf8();
    } else {
        const QString path =
            m_prompter->openFileName(tr("Record data (cancel for empty)"), dialogFolder(kDataFiles), QString());
        rememberDialogFolder(kDataFiles, path);
        if (!path.isEmpty()) {
            //: %1 is a file name
            DataFileRead read = runBusy(this, tr("Reading %1\u2026").arg(shownFileName(QFileInfo(path).fileName())),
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
    const std::uint16_t flags = m_database.records[static_cast<std::size_t>(existing)].flags;
    //: %1 is a gid in hex digits (after 0x), %2 the record index
    QString question = tr("GID 0x%1 already exists (idx %2). Replace its data?").arg(gid8(*gid)).arg(existing);
    if (flags & kFlagEnc) question += QStringLiteral("\n\n") + storedCodedText();
    const auto answer = m_prompter->question(title, question, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    m_undoStack->push(
        new ReplacePayloadCommand(*this, static_cast<int>(existing), payloadFromDecoded(flags, std::move(payload))));
}

// Deletes the selected records, after naming them; Return answers No.
void MainWindow::onDeleteRecord() {
    const std::vector<int> indexes = selectedRecordIndexes();
    if (indexes.empty() || static_cast<std::size_t>(indexes.back()) >= m_database.records.size()) return;

    QString question;
    if (indexes.size() == 1) {
        const int index = indexes.front();
        //: %1 is a record index, %2 its gid in hex digits (after 0x)
        question = tr("Delete record idx %1 (gid 0x%2)?")
                       .arg(index)
                       .arg(gid8(m_database.records[static_cast<std::size_t>(index)].gid));
    } else {
        constexpr std::size_t kNamed = 10;
        //: %1 is a number of records (two or more)
        question = tr("Delete %1 records?").arg(indexes.size());
        for (std::size_t i = 0; i < std::min(indexes.size(), kNamed); ++i)
            question += QLatin1Char('\n') +
                        recordName(indexes[i], m_database.records[static_cast<std::size_t>(indexes[i])].gid);
        //: %1 is the number of records not listed above
        if (indexes.size() > kNamed) question += tr("\n\u2026 and %1 more").arg(indexes.size() - kNamed);
    }
    const auto answer = m_prompter->question(tr("Delete record"), question,
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    m_undoStack->push(new DeleteRecordsCommand(*this, indexes));
}

void MainWindow::onEditFlags() {
    const int index = singleSelectedRecord();
    if (index < 0 || static_cast<std::size_t>(index) >= m_database.records.size()) return;
    const Record& record = m_database.records[static_cast<std::size_t>(index)];
    const QString title = tr("Edit flags");

    //: %1 names a record; the flag names are the file format's own and stay as they are
    const QString label = tr("Flags word (hex) for record %1.\nLow byte = type char; bits 8-13 = "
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
        m_prompter->warning(title, tr("Invalid hex value."));
        return;
    }
    m_undoStack->push(new SetFlagsCommand(*this, index, static_cast<std::uint16_t>(*flags)));
}

void MainWindow::onReplaceData() {
    const int index = singleSelectedRecord();
    if (index < 0 || static_cast<std::size_t>(index) >= m_database.records.size()) return;

    const Record& record = m_database.records[static_cast<std::size_t>(index)];
    //: %1 names a record
    QString caption = tr("Replace data of record %1 from file").arg(recordName(index, record.gid));
    if (record.flags & kFlagEnc) caption += QStringLiteral(". ") + storedCodedText();
    const QString path = m_prompter->openFileName(caption, dialogFolder(kDataFiles), QString());
    if (path.isEmpty()) return;
    rememberDialogFolder(kDataFiles, path);
    //: %1 is a file name
    DataFileRead read = runBusy(this, tr("Reading %1\u2026").arg(shownFileName(QFileInfo(path).fileName())),
                                [&path] { return readDataFile(path); });
    if (!read.payload) {
        m_prompter->warning(tr("Replace data"), cannotReadText(path, read.problem));
        return;
    }
    // The file is the record's content as Export data writes it: a coded record codes it again.
    const std::uint16_t flags = m_database.records[static_cast<std::size_t>(index)].flags;
    m_undoStack->push(new ReplacePayloadCommand(*this, index, payloadFromDecoded(flags, std::move(*read.payload))));
}

void MainWindow::onExportData() {
    const int index = singleSelectedRecord();
    if (index < 0 || static_cast<std::size_t>(index) >= m_database.records.size()) return;
    const Record& record = m_database.records[static_cast<std::size_t>(index)];

    const QString folder = dialogFolder(kDataFiles);
    const QString proposed = folder.isEmpty() ? exportFileNameFor(record) : QDir(folder).filePath(exportFileNameFor(record));
    const QString path = m_prompter->saveFileName(tr("Export record payload"), proposed, QString());
    if (path.isEmpty()) return;
    rememberDialogFolder(kDataFiles, path);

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
        m_prompter->warning(tr("Export data"),
                            //: %1 is a file path
                            tr("Cannot write %1").arg(path));
        return;
    }
    showStatus(
               //: %1 is a file name
               tr("Exported %1").arg(QFileInfo(path).fileName()), 5000);
}

void MainWindow::onExportRange() {
    if (!m_database.valid || m_database.records.empty()) return;
    const int last = static_cast<int>(std::min<std::size_t>(m_database.records.size() - 1,
                                                            static_cast<std::size_t>(std::numeric_limits<int>::max())));
    const QString title = tr("Export records");

    int firstDefault = 0;
    int lastDefault = last;
    const std::vector<int> selected = selectedRecordIndexes();
    if (!selected.empty()) {
        firstDefault = selected.front();
        lastDefault = selected.back();
    }

    bool ok = false;
    // A selection with gaps is easily mistaken for its range: ask which is meant.
    bool onlySelected = false;
    if (selected.size() > 1 && selected.back() - selected.front() + 1 != static_cast<int>(selected.size())) {
        const QString range = QStringLiteral("%1\u2013%2").arg(selected.front()).arg(selected.back());
        //: A choice: %1 is the number of selected records
        const QString theSelected = tr("The %1 selected records").arg(selected.size());
        //: A choice: %1 is a range of record indexes such as 3-9
        const QString theRange = tr("The range %1").arg(range);
        const int choice = m_prompter->choiceIndex(
            //: %1 is the number of selected records, %2 the range of indexes they span
            title, tr("Export the %1 selected records, or the range %2?").arg(selected.size()).arg(range),
            {theSelected, theRange}, 0);
        if (choice < 0) return;
        onlySelected = choice == 0;
    }

    int first = firstDefault;
    int end = lastDefault;
    if (!onlySelected) {
        //: %1 is the highest record index
        first = m_prompter->integer(title, tr("First record index (0 \u2013 %1):").arg(last), firstDefault, 0,
                                    last, 1, &ok);
        if (!ok) return;
        first = std::clamp(first, 0, last);
        //: %1 is the first index chosen, %2 the highest record index
        end = m_prompter->integer(title, tr("Last record index (%1 \u2013 %2):").arg(first).arg(last),
                                  std::max(lastDefault, first), first, last, 1, &ok);
        if (!ok) return;
        end = std::clamp(end, first, last);
    }

    // The selected records are written in file order, as a range is.
    Database range;
    range.header = m_database.header;
    range.valid = true;
    if (onlySelected) {
        for (int i : selected) addRecord(range, m_database.records[static_cast<std::size_t>(i)]);
    } else {
        for (int i = first; i <= end; ++i) addRecord(range, m_database.records[static_cast<std::size_t>(i)]);
    }
    //: Part of a sentence: %1 is the number of selected records
    const QString what = onlySelected ? tr("the %1 selected records").arg(selected.size())
                                      //: Part of a sentence: %1 and %2 are record indexes
                                      : tr("records %1\u2013%2").arg(first).arg(end);

    const QString suffix = onlySelected ? QStringLiteral("-selected-%1").arg(selected.size())
                                        : QStringLiteral("-records-%1-%2").arg(first).arg(end);
    const QString path = m_prompter->saveFileName(tr("Export records to .idx"),
                                                  proposedCopyName(m_filePath, suffix), allDatabasesFilter());
    if (path.isEmpty()) return;
    const bool overOpenFile = isSameFile(path, m_filePath);
    if (overOpenFile &&
        m_prompter->question(title,
                             //: %1 is a file name, %2 says which records (the selected records or a range)
                             tr("%1 is the database open in this window.\n\nReplace it with %2 "
                                            "only? The window will then show the file as written.")
                                 .arg(path, what) +
                                 (m_modified ? tr("\n\nUnsaved edits that the new file leaves out will be lost.")
                                               : QString()),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    // Over the open file its notes stay; elsewhere the target's own sidecar is kept beside its backup.
    const DatabaseSave saved = runBusy(this, tr("Exporting records\u2026"), [&] {
        return overOpenFile ? saveDatabaseKeepingNotes(range, path) : saveDatabaseWithNotes(range, path, nullptr);
    });
    if (!saved.ok) {
        m_prompter->critical(title, couldNotWriteText(path, saved.error));
        return;
    }
    const std::string backup = saved.backupPath.toStdString();
    if (overOpenFile) openDatabase(path);
    // The target's stale sidecar that could not be removed would describe another database.
    if (!saved.notesOk)
        warnNotesNotWritten(notesPathFor(path), saved.notesError,
                            tr("It may still hold the notes of the database that was there before."));
    //: %1 says which records were exported, %2 is a file name
    const QString written = onlySelected ? tr("Exported %1 to %2").arg(what, QFileInfo(path).fileName())
                                         //: %1 and %2 are record indexes, %3 the number of records, %4 a file name
                                         : tr("Exported records %1\u2013%2 (%3) to %4")
                                               .arg(first)
                                               .arg(end)
                                               .arg(range.records.size())
                                               .arg(QFileInfo(path).fileName());
    showStatus(written + backupSuffix(backup), 8000);
}

}  // namespace tallow

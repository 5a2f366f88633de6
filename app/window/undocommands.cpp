/*
 * Carries out the undo steps on the window's open document and brings the table back in line after
 * each one. The commands change the database through the DocumentCommand base, which then
 * refreshes the model, the columns and the selection. Most steps hold the other state and exchange
 * it with the document, so one swap serves both redo and undo. Stored indexes stay right only
 * because an undo stack runs steps in strict order: each undo finds the document as its redo left
 * it.
 */
#include "app/window/undocommands.h"

#include "app/window/mainwindow.h"
#include "app/window/recordtablemodel.h"
#include "core/vocabulary.h"

#include <QCoreApplication>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <algorithm>
#include <unordered_map>

namespace tallow {

QString recordName(int index, std::uint32_t gid) {
    //: Names a record in undo steps and messages: %1 is its index, %2 its gid in hex digits
    return QCoreApplication::translate("tallow::MainWindow", "idx %1 (gid 0x%2)").arg(index).arg(QString::fromStdString(gidHex8(gid)));
}

DocumentCommand::DocumentCommand(MainWindow& window, const QString& text, bool changesRecords)
    : window_(window), changesRecords_(changesRecords) {
    setText(text);
}

Database& DocumentCommand::database() const { return window_.m_database; }

NotesMap& DocumentCommand::notes() const { return window_.m_notes; }

// The model has to be refreshed first: the column widths and the selection are worked out from the
// rows it then has.
void DocumentCommand::showRecords(const std::vector<int>& records) const {
    window_.m_model->refresh();
    window_.sizeColumnsToData();  // columns follow the values, wider or narrower
    window_.updateStatusLine();
    window_.selectRecords(records);
}

// Gids are kept instead of indexes because an index may mean another record once the database has
// been exchanged.
DocumentCommand::ViewPlace DocumentCommand::viewPlace() const {
    ViewPlace place;
    const Database& db = window_.m_database;
    // An index outside the list, such as a negative one for no record, gives no gid.
    auto gidOf = [&db](int record) -> std::optional<std::uint32_t> {
        if (record < 0 || static_cast<std::size_t>(record) >= db.records.size()) return std::nullopt;
        return db.records[static_cast<std::size_t>(record)].gid;
    };
    const auto current = gidOf(window_.recordToInspect());
    if (current) place.selected.push_back(*current);
    // The current record is already in front, so it is skipped here and not listed twice.
    for (int record : window_.selectedRecordIndexes())
        if (const auto gid = gidOf(record); gid && gid != current) place.selected.push_back(*gid);
    // rowAt gives -1 when no row lies at the top edge. Otherwise the view's row goes through the
    // proxy to the model's row, then to the record's index and its gid, since sorting or filtering
    // makes these differ.
    const int topRow = window_.m_tableView->rowAt(0);
    if (topRow >= 0)
        place.top = gidOf(window_.m_model->recordIndexAt(
            window_.m_proxy->mapToSource(window_.m_proxy->index(topRow, 0)).row()));
    return place;
}

void DocumentCommand::showNewDatabase(const ViewPlace& place) const {
    // The database is the same object as before with other contents, so the model has to be given
    // it again before anything below asks for rows.
    window_.m_model->setDatabase(&window_.m_database);
    window_.sizeColumnsToData();
    window_.updateStatusLine();
    // One pass over the records finds every remembered gid.
    std::unordered_map<std::uint32_t, int> indexOf;
    // -1 marks a gid not found yet. Every gid looked up later is entered here, so the lookups with
    // [] below add nothing.
    for (std::uint32_t gid : place.selected) indexOf.emplace(gid, -1);
    if (place.top) indexOf.emplace(*place.top, -1);
    const std::vector<Record>& records = window_.m_database.records;
    for (std::size_t i = 0; i < records.size() && !indexOf.empty(); ++i) {
        const auto it = indexOf.find(records[i].gid);
        // If several records share a gid, the first one is taken.
        if (it != indexOf.end() && it->second < 0) it->second = static_cast<int>(i);
    }
    std::vector<int> chosen;
    for (std::uint32_t gid : place.selected)
        if (const int index = indexOf[gid]; index >= 0) chosen.push_back(index);
    window_.selectRecords(chosen.empty() ? std::vector<int>{0} : chosen);
    if (!place.top || indexOf[*place.top] < 0) return;
    // The model lists records in ascending order.
    const RecordTableModel& model = *window_.m_model;
    const int topRecord = indexOf[*place.top];
    // Finds the first row whose record index is not below topRecord. With rows listing records 2,
    // 5 and 9 and topRecord 5, middle 1 sets high to 1, middle 0 sets low to 1, and the search
    // ends on row 1.
    int low = 0;
    int high = model.rowCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (model.recordIndexAt(middle) < topRecord) low = middle + 1;
        else high = middle;
    }
    // The model may not list the record, in which case the search ends on a neighbour or past the
    // last row.
    if (low == model.rowCount() || model.recordIndexAt(low) != topRecord) return;
    const QModelIndex top = window_.m_proxy->mapFromSource(model.index(low, 0));
    // A record that the proxy filters out has no valid index, and the table is then not scrolled.
    if (top.isValid()) window_.m_tableView->scrollTo(top, QAbstractItemView::PositionAtTop);
}

void DocumentCommand::applyNote(std::uint32_t gid, const std::optional<QString>& note, const QString& stepName) const {
    window_.applyNoteChange(gid, note, stepName);
}

void DocumentCommand::showNote(int record) const {
    window_.m_model->refresh();
    window_.sizeColumnsToData();
    window_.selectRecords({record});
}

// --- Delete ---

namespace {

// Runs while the records are still in the database, because the step's text needs the gid of a
// single record.
QString deleteText(const Database& db, const std::vector<int>& indexes) {
    if (indexes.size() == 1)
        //: Undo step: %1 names a record
        return QCoreApplication::translate("tallow::MainWindow", "Delete record %1")
            .arg(recordName(indexes.front(), db.records[static_cast<std::size_t>(indexes.front())].gid));
    //: Undo step: %1 is a number of records (two or more)
    return QCoreApplication::translate("tallow::MainWindow", "Delete %1 records").arg(indexes.size());
}

}  // namespace

// The base is initialised before indexes_, so the text is made before the vector is moved away.
// The list must not be empty, and must be ascending without duplicates: redo starts at its front
// and compares only with the next entry.
DeleteRecordsCommand::DeleteRecordsCommand(MainWindow& window, std::vector<int> indexes)
    : DocumentCommand(window, deleteText(window.database(), indexes), true), indexes_(std::move(indexes)) {}

void DeleteRecordsCommand::redo() {
    std::vector<Record>& records = database().records;
    removed_.clear();
    removed_.reserve(indexes_.size());
    // One pass: the kept records move down over the removed ones, which move out here.
    std::size_t out = static_cast<std::size_t>(indexes_.front());
    std::size_t next = 0;
    // With records A B C D E and indexes 1 and 3, B moves out, C moves to 1, D moves out and E
    // moves to 2; out ends at 3 and the tail is erased from there. The first step always removes,
    // so out stays behind i and no record is moved onto itself.
    for (std::size_t i = out; i < records.size(); ++i) {
        if (next < indexes_.size() && i == static_cast<std::size_t>(indexes_[next])) {
            removed_.emplace_back(indexes_[next], std::move(records[i]));
            ++next;
        } else {
            records[out++] = std::move(records[i]);
        }
    }
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(out), records.end());
    // The record that moved into the first place, or else the new last one, becomes current.
    const int first = indexes_.front();
    // Deleting only the last of five records gives first 4 with four left, so 3 is selected. When
    // every record goes, this passes -1.
    showRecords({first < static_cast<int>(records.size()) ? first : first - 1});
}

void DeleteRecordsCommand::undo() {
    std::vector<Record>& records = database().records;
    std::size_t kept = records.size();
    records.resize(kept + removed_.size());
    // From the back: each place gets its removed record back or the next kept one.
    std::size_t pending = removed_.size();
    // For A C E with B from 1 and D from 3, five places are filled from the back: E to 4, D to 3,
    // C to 2, B to 1. The loop then stops, since A never moved. Going backwards keeps a kept
    // record from being overwritten before it has moved.
    for (std::size_t place = records.size(); place-- > 0 && pending > 0;) {
        if (static_cast<std::size_t>(removed_[pending - 1].first) == place)
            records[place] = std::move(removed_[--pending].second);
        else
            records[place] = std::move(records[--kept]);
    }
    removed_.clear();
    showRecords(indexes_);
}

// --- Add ---

AddRecordCommand::AddRecordCommand(MainWindow& window, Record record)
    : DocumentCommand(window,
                      //: Undo step: %1 names a record
                      QCoreApplication::translate("tallow::MainWindow", "Add record %1")
                          .arg(recordName(static_cast<int>(window.database().records.size()), record.gid)),
                      true),
      record_(std::move(record)),
      index_(static_cast<int>(window.database().records.size())) {}

// index_ was the record count when the step was made, which is the place the appended record
// takes.
void AddRecordCommand::redo() {
    addRecord(database(), record_);
    showRecords({index_});
}

void AddRecordCommand::undo() {
    database().records.pop_back();
    // This is the new last record, or -1 when the list was empty before the step.
    showRecords({index_ - 1});
}

// --- Replace data ---

ReplacePayloadCommand::ReplacePayloadCommand(MainWindow& window, int index, Payload payload)
    : DocumentCommand(window,
                      //: Undo step: %1 names a record
                      QCoreApplication::translate("tallow::MainWindow", "Replace data of %1")
                          .arg(recordName(index, window.database().records[static_cast<std::size_t>(index)].gid)),
                      true),
      index_(index),
      payload_(std::move(payload)),
      length_(static_cast<std::uint32_t>(payload_.size())) {}

// After redo the command holds the old payload and length, so the same exchange undoes it. The
// length is exchanged too, not worked out again, because a record's declared length need not match
// its payload's size.
void ReplacePayloadCommand::swap() {
    Record& record = database().records[static_cast<std::size_t>(index_)];
    std::swap(record.payload, payload_);
    std::swap(record.length, length_);
    showRecords({index_});
}

void ReplacePayloadCommand::redo() { swap(); }
void ReplacePayloadCommand::undo() { swap(); }

// --- Flags ---

SetFlagsCommand::SetFlagsCommand(MainWindow& window, int index, std::uint16_t flags)
    : DocumentCommand(window,
                      //: Undo step: %1 names a record
                      QCoreApplication::translate("tallow::MainWindow", "Edit flags of %1")
                          .arg(recordName(index, window.database().records[static_cast<std::size_t>(index)].gid)),
                      true),
      index_(index),
      flags_(flags) {}

// flags_ holds the new flags before redo and the old ones after it.
void SetFlagsCommand::swap() {
    std::swap(database().records[static_cast<std::size_t>(index_)].flags, flags_);
    showRecords({index_});
}

void SetFlagsCommand::redo() { swap(); }
void SetFlagsCommand::undo() { swap(); }

// --- Note ---

NoteCommand::NoteCommand(MainWindow& window, int index, std::uint32_t gid, std::optional<QString> note)
    : DocumentCommand(window,
                      //: Undo step: %1 names a record
                      QCoreApplication::translate("tallow::MainWindow", "Edit note of %1").arg(recordName(index, gid)), false),
      index_(index),
      gid_(gid),
      note_(std::move(note)) {}

void NoteCommand::swap(const QString& stepName) {
    NotesMap& map = notes();
    const auto it = map.find(gid_);
    std::optional<QString> previous;
    // The old note is copied before applyNote changes the notes; no value means that the gid had
    // none.
    if (it != map.end()) previous = it->second;
    applyNote(gid_, note_, stepName);
    note_ = std::move(previous);
    showNote(index_);
}

// QUndoStack::push calls redo once, and that call is the edit itself, so it passes an empty step
// name; later calls pass "Redo".
void NoteCommand::redo() {
    swap(done_ ? QCoreApplication::translate("tallow::MainWindow", "Redo") : QString());
    done_ = true;
}
void NoteCommand::undo() { swap(QCoreApplication::translate("tallow::MainWindow", "Undo")); }

// --- Merge and harvest ---

ReplaceContentsCommand::ReplaceContentsCommand(MainWindow& window, const QString& text, Database contents)
    : DocumentCommand(window, text, true), other_(std::move(contents)) {}

void ReplaceContentsCommand::swap() {
    // Has to be read before the exchange, while the table's rows still match the records.
    const ViewPlace here = viewPlace();
    Database& document = database();
    std::swap(document.header, other_.header);
    std::swap(document.records, other_.records);
    std::swap(document.issues, other_.issues);
    std::swap(document.valid, other_.valid);
    std::swap(document.error, other_.error);
    // The first time, the records selected before stay selected where the result has them.
    showNewDatabase(otherPlace_.value_or(here));
    // Each exchange leaves behind the view of the contents it put away: after a merge this is the
    // view before it, which undo restores while keeping the merged view for a redo.
    otherPlace_ = here;
}

void ReplaceContentsCommand::redo() { swap(); }
void ReplaceContentsCommand::undo() { swap(); }

}  // namespace tallow

#pragma once
// The undoable steps of the open document. Each step keeps only what it needs to go back:
// records keep sharing their payload bytes, so a deleted or replaced record costs its header,
// not a copy of its data; a whole-database step keeps the previous record list.

#include "app/headless/notes.h"
#include "core/database.h"

#include <QUndoCommand>

#include <optional>
#include <utility>
#include <vector>

namespace tallow {

class MainWindow;

// How steps name one record: "idx 5 (gid 0x00012013)".
QString recordName(int index, std::uint32_t gid);

class DocumentCommand : public QUndoCommand {
public:
    DocumentCommand(MainWindow& window, const QString& text, bool changesRecords);
    // False for steps that leave the database as it is (notes are saved at once).
    bool changesRecords() const { return changesRecords_; }

protected:
    Database& database() const;
    NotesMap& notes() const;
    // After the records changed: rebuild the table and the status line, then select `records`.
    void showRecords(const std::vector<int>& records) const;
    // What the table shows, by gid: the selected records (the current one first) and the
    // record in the top row.
    struct ViewPlace {
        std::vector<std::uint32_t> selected;
        std::optional<std::uint32_t> top;
    };
    ViewPlace viewPlace() const;
    // After the whole database was exchanged: the records of `place` that it still holds are
    // selected and scrolled to as they were; with none of them, the first record is.
    void showNewDatabase(const ViewPlace& place) const;
    // After a note changed: write the sidecar, rebuild the table, select `record`.
    void showNote(int record) const;
    // Sets or removes one note and writes the sidecar at once. A step undone or redone
    // (`stepName` "Undo" or "Redo") writes only over the note this window last wrote.
    void applyNote(std::uint32_t gid, const std::optional<QString>& note, const QString& stepName) const;

private:
    MainWindow& window_;
    bool changesRecords_;
};

// Deletes records (database indexes, ascending) in one pass; undo puts them back in place.
class DeleteRecordsCommand : public DocumentCommand {
public:
    DeleteRecordsCommand(MainWindow& window, std::vector<int> indexes);
    void redo() override;
    void undo() override;
    // What undo puts back: each record with the index it had.
    const std::vector<std::pair<int, Record>>& removed() const { return removed_; }

private:
    std::vector<int> indexes_;
    std::vector<std::pair<int, Record>> removed_;
};

// Appends a record; undo takes it off the end again.
class AddRecordCommand : public DocumentCommand {
public:
    AddRecordCommand(MainWindow& window, Record record);
    void redo() override;
    void undo() override;

private:
    Record record_;
    int index_;
};

// Replaces a record's payload; the other payload and its declared length wait here.
class ReplacePayloadCommand : public DocumentCommand {
public:
    ReplacePayloadCommand(MainWindow& window, int index, Payload payload);
    void redo() override;
    void undo() override;

private:
    void swap();
    int index_;
    Payload payload_;
    std::uint32_t length_;
};

class SetFlagsCommand : public DocumentCommand {
public:
    SetFlagsCommand(MainWindow& window, int index, std::uint16_t flags);
    void redo() override;
    void undo() override;

private:
    void swap();
    int index_;
    std::uint16_t flags_;
};

// Sets or removes (nullopt) the note of a gid; every change writes the sidecar. Undone or
// redone, it leaves a note that another window or program wrote meanwhile as it is.
class NoteCommand : public DocumentCommand {
public:
    NoteCommand(MainWindow& window, int index, std::uint32_t gid, std::optional<QString> note);
    void redo() override;
    void undo() override;

private:
    void swap(const QString& stepName);
    int index_;
    std::uint32_t gid_;
    std::optional<QString> note_;
    bool done_ = false;  // the first redo is the edit itself
};

// Exchanges everything but the path with another database (a merge or a harvest result).
class ReplaceContentsCommand : public DocumentCommand {
public:
    ReplaceContentsCommand(MainWindow& window, const QString& text, Database contents);
    void redo() override;
    void undo() override;

private:
    void swap();
    Database other_;
    std::optional<ViewPlace> otherPlace_;  // how the table looked with the other contents
};

}  // namespace tallow

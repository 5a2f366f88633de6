#pragma once
// The rows of the record table: the records that pass the filter, in file order, with
// eight columns of text, icons, colours and sort keys. Sorting is left to a proxy.

#include "app/headless/notes.h"
#include "core/database.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace tallow {

class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The role under which every column offers the key the proxy sorts by.
    static constexpr int SortRole = Qt::UserRole + 1;
    enum Column { ColIndex, ColGid, ColGidHex, ColType, ColNote, ColFlags, ColLength, ColOffset, ColumnCount };

    explicit RecordTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Runs work that may take a while (a filter through millions of records) so that the
    // window stays painted meanwhile; without a runner it runs at once. The work only reads
    // the records, the notes and the rows, and the model is left as it was until it ends.
    // `fromRecords`: from how many records looked through a filter counts as such work.
    using LongWorkRunner = std::function<void(const std::function<void()>&)>;
    void setLongWorkRunner(LongWorkRunner runner, std::size_t fromRecords = 1500000) {
        runLong_ = std::move(runner);
        longWorkRecords_ = fromRecords;
    }
    void setLongWorkFrom(std::size_t records) { longWorkRecords_ = records; }
    std::size_t longWorkFrom() const { return longWorkRecords_; }

    // Each of these resets the model and rebuilds the rows. `db` and `notes` are not owned.
    void setDatabase(const Database* db);
    void setFilter(const QString& text, std::uint8_t typeLetter);
    void setNotes(const NotesMap* notes);
    void refresh();

    // What the rows are made from (not owned; null before a database is set).
    const Database* database() const { return db_; }
    const NotesMap* notes() const { return notes_; }
    // The database index shown in model row `row`, or -1 when out of range.
    int recordIndexAt(int row) const;
    // The database index of every row, ascending.
    const std::vector<int>& rowRecords() const { return rows_; }
    // Makes the Type sort key put records of `letter` first (0: none); no reset.
    void setTypeFirst(std::uint8_t letter);

    // Names the list of rows shown. A filter that comes back to a list of rows shown
    // before, with nothing changed in between, gives it the same name again.
    std::uint64_t rowsId() const { return rowsId_; }
    // What a filter change does to the rows, told while the model resets for it (null at
    // any other time, and for every other reset). The records, the notes and every row's
    // sort keys stay as they were: only which records are listed changes.
    struct FilterChange {
        std::uint64_t rowsBefore = 0;                // rowsId() before the change
        const std::vector<int>* before = nullptr;    // the record of each row before (ascending)
    };
    const FilterChange* filterChange() const { return changing_ ? &change_ : nullptr; }

signals:
    // A filter change has found its rows (database indexes, ascending), which `id` will
    // name, and is about to reset the model to them: the model is still as it was.
    void filterRowsChosen(const std::vector<int>& rows, std::uint64_t id);
    // The rows have been found afresh from the records, the notes and the filter (after a
    // change to any of them that is not only a filter change), `id` will name them, and the
    // model is about to reset to them. The records and notes are already those the rows
    // come from; the rows are still the old ones.
    void rowsRebuilt(const std::vector<int>& rows, std::uint64_t id);

public:

    // Whether row `left`'s sort key in `column` orders before row `right`'s: the same answer
    // as comparing the SortRole values the way QSortFilterProxyModel does, without QVariants.
    // `rows`, when given, stands for the model's rows (the database index of each, ascending).
    bool sortKeyLess(int left, int right, int column, Qt::CaseSensitivity cs,
                     const std::vector<int>* rows = nullptr) const;
    // Reorders `order` (model rows) stably by the sort keys of `column`, exactly as
    // std::stable_sort with sortKeyLess (reversed for descending) would, but in one pass of
    // key extraction and a radix sort of integer keys instead of a comparison per record pair.
    // `tiesInRowOrder`, when given, tells whether every run of equal keys ends up in
    // ascending row order (as a sort from row order leaves it). `rows`, when given, stands
    // for the model's rows (the database index of each, ascending).
    void sortRows(std::vector<int>& order, int column, Qt::SortOrder sortOrder, Qt::CaseSensitivity cs,
                  bool* tiesInRowOrder = nullptr, const std::vector<int>* rows = nullptr) const;

    // The text colours of deleted and of moved records (the window derives them from its palette).
    void setRowColours(const QColor& deleted, const QColor& moved) {
        deletedColour_ = deleted;
        movedColour_ = moved;
    }

    const QString& filterText() const { return filterText_; }
    std::uint8_t typeFilter() const { return typeFilter_; }
    std::uint8_t typeFirst() const { return typeFirst_; }

private:
    // Working memory of the sorts, kept from one sort to the next: at millions of rows fresh
    // pages cost more than the sort itself, and a sort run as long work, on a thread of its
    // own, would get all of them anew each time.
    struct SortScratch {
        std::vector<std::uint32_t> rowKeys, keys, keysOut;
        std::vector<int> valuesOut, plain;
    };

    // Finds the rows afresh and resets the model to them. From `longWorkRecords_` records
    // on they are found as long work first, the model left as it was meanwhile; should
    // anything reset the model while that runs, they are found once more from what is then.
    void rebuildRows();
    const Record* recordAtRow(int row) const { return recordAtRow(rows_, row); }
    const Record* recordAtRow(const std::vector<int>& rows, int row) const;
    const QString* noteFor(std::uint32_t gid) const;
    // The rows of a filter: remembered from earlier, or looked for among the fewest rows
    // known to hold them all. `id` becomes the list's name.
    std::vector<int> rowsForFilter(const QString& text, std::uint8_t typeLetter, std::uint64_t& id);
    // Whether the rows are still those of the records and notes as they were built from.
    bool builtFromCurrentRecords() const;
    void rememberRows(QString text, std::uint8_t typeLetter, std::vector<int> rows, std::uint64_t id);
    bool sortRowsByNote(std::vector<int>& order, bool descending, Qt::CaseSensitivity cs,
                        const std::vector<int>& listed, SortScratch& scratch) const;
    // The rank of each type letter under the Type key: equal ranks for equal keys.
    std::array<std::uint32_t, 256> typeRanks(Qt::CaseSensitivity cs) const;

    const Database* db_ = nullptr;
    std::vector<int> rows_;
    QString filterText_;
    std::uint8_t typeFilter_ = 0;
    std::uint8_t typeFirst_ = 0;
    const NotesMap* notes_ = nullptr;
    // The record list the rows were last built from in full: a filter change narrows the
    // rows on hand only while it is still the same.
    struct BuiltFrom {
        const Record* records = nullptr;
        std::size_t count = 0;
    } builtFrom_;
    std::uint64_t rowsId_ = 0;
    std::uint64_t lastRowsId_ = 0;
    // The rows of the last few other filters over the same records and notes, oldest
    // first: deleting what was just typed brings back rows already found.
    struct RememberedRows {
        QString text;
        std::uint8_t typeLetter = 0;
        std::vector<int> rows;
        std::uint64_t id = 0;
    };
    std::vector<RememberedRows> remembered_;
    FilterChange change_;
    std::uint64_t resets_ = 0;  // counts the model's resets
    bool changing_ = false;
    LongWorkRunner runLong_;
    mutable SortScratch scratch_;
    mutable std::mutex scratchLock_;
    std::size_t longWorkRecords_ = 0;
    QColor deletedColour_{170, 0, 0};
    QColor movedColour_{135, 95, 0};
};

}  // namespace tallow

// The window at scale, offscreen: from construction to the first row shown, from a filter
// keystroke to the updated table, and from each sort the user can choose (header clicks,
// the View > Sort items, a type put first, under a filter) to the re-sorted table, and the
// window thread's share of Copy rows and Export table.
//   BENCH_DB=path/to/big.idx bench_window     (default: a 100,000-record database generated here)
#include "app/window/mainwindow.h"
#include "app/window/recordtablemodel.h"
#include "app/window/tableexport.h"
#include "app/window/undocommands.h"
#include "core/memorytuning.h"
#include "core/reader.h"
#include "core/writer.h"

#include "app/headless/notes.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QUndoStack>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

std::string databasePath() {
    if (const char* env = std::getenv("BENCH_DB")) return env;
    static std::string path;
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() / "tallowmere-bench-window.idx").string();
    tallow::Database db;
    db.valid = true;
    std::mt19937 rng(7);
    for (std::uint32_t i = 0; i < 100000; ++i) {
        tallow::Bytes payload(300 + rng() % 400);
        for (auto& b : payload) b = static_cast<std::uint8_t>('a' + rng() % 26);
        const char types[] = "aptbl";
        tallow::addRecord(db, tallow::makeRecord(0x100000 + i * 3, static_cast<std::uint8_t>(types[i % 5]),
                                                 tallow::Payload(std::move(payload))));
    }
    tallow::writeDatabaseFile(db, path);
    return path;
}

void settle() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The longest stretch in which the window's thread served no event: a timer asks every
// millisecond, and a gap between two of its calls is time the window could not paint. Work
// run as busy work leaves no gap (its wait serves the events); work done directly does.
class StallWatch {
public:
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        longest_ = 0;
        last_ = Clock::now();
        timer_.start();
    }
    // The longest gap, in milliseconds, up to now.
    double stop() {
        tick();
        timer_.stop();
        return longest_;
    }

private:
    void tick() {
        const Clock::time_point now = Clock::now();
        longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }
    QTimer timer_;
    Clock::time_point last_;
    double longest_ = 0;
};

// The first open in a process also pays for memory the system has not handed out before
// (on some machines it must first gather free huge pages): `slowestMs` shows it.
void BM_OpenToFirstRow(benchmark::State& state) {
    const QString path = QString::fromStdString(databasePath());
    double slowest = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        tallow::MainWindow window;
        window.show();
        window.openDatabase(path);
        settle();
        if (!window.tableView()->currentIndex().isValid()) state.SkipWithError("no row shown");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds * 1000);
    }
    state.counters["slowestMs"] = slowest;
}

// Types into the filter box, alternating between two texts as typing and deleting one
// letter would, and times each keystroke until the table has followed. `sortColumn`
// kAsOpened leaves the table sorted as it opens (by index, which is file order); -1 takes
// the sort away (View > Sort, file order). The first keystroke to each text looks through the
// records; later ones come back to rows found before: `newTextMs` and `againMs` show each
// kind apart. `stallMs`: the longest the window's thread served no event in any keystroke.
constexpr int kAsOpened = -2;
void filterKeystrokes(benchmark::State& state, const QString& first, const QString& second,
                      int sortColumn = kAsOpened) {
    tallow::MainWindow window;
    window.show();
    window.openDatabase(QString::fromStdString(databasePath()));
    if (sortColumn != kAsOpened) window.sortProxy()->sort(sortColumn, Qt::DescendingOrder);
    settle();
    const QString texts[2] = {first, second};
    int i = 0;
    double newText = 0, again = 0, stall = 0;
    StallWatch watch;
    for (auto _ : state) {
        watch.start();
        const auto start = Clock::now();
        window.filterEdit()->setText(texts[i % 2]);
        settle();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        stall = std::max(stall, watch.stop());
        (i++ < 2 ? newText : again) += seconds * 1000;
    }
    state.counters["records"] = static_cast<double>(window.database().records.size());
    state.counters["stallMs"] = stall;
    state.counters["newTextMs"] = newText / std::min(i, 2);
    if (i > 2) state.counters["againMs"] = again / (i - 2);
}

// Keystroke after keystroke into an ever longer text, each one new, so that every one
// looks among the rows of the one before: typing a word into the box.
void BM_FilterKeystrokeTypingWord(benchmark::State& state) {
    tallow::MainWindow window;
    window.show();
    window.openDatabase(QString::fromStdString(databasePath()));
    window.sortProxy()->sort(tallow::RecordTableModel::ColType, Qt::DescendingOrder);
    settle();
    const QString word = QStringLiteral("abcdefgh");
    int length = 0;
    for (auto _ : state) {
        if (length == word.size()) {
            state.PauseTiming();
            window.filterEdit()->clear();
            settle();
            length = 0;
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        window.filterEdit()->setText(word.left(++length));
        settle();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["records"] = static_cast<double>(window.database().records.size());
}

// Texts that match nothing.
void BM_FilterKeystroke(benchmark::State& state) {
    filterKeystrokes(state, QStringLiteral("zqxj"), QStringLiteral("zqxjk"));
}

// Texts that match (nearly) every row.
void BM_FilterKeystrokeMatchingMany(benchmark::State& state) {
    filterKeystrokes(state, QStringLiteral("ab"), QStringLiteral("a"));
}

// The same with no sort at all: the rows come back in file order.
void BM_FilterKeystrokeMatchingManyUnsorted(benchmark::State& state) {
    filterKeystrokes(state, QStringLiteral("ab"), QStringLiteral("a"), -1);
}

// The same with the table sorted by type, so that every reset re-sorts all rows.
void BM_FilterKeystrokeSortedByType(benchmark::State& state) {
    filterKeystrokes(state, QStringLiteral("ab"), QStringLiteral("a"), tallow::RecordTableModel::ColType);
}

// The database under a name of its own in a scratch folder, beside a notes sidecar that
// notes every 50th record (so that sorting by note has work to do). The database itself
// is only linked, never copied.
QString databaseWithNotes() {
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty()) return path;
    const QString source = QString::fromStdString(databasePath());
    path = dir.filePath(QStringLiteral("noted.idx"));
    if (!QFile::link(QFileInfo(source).absoluteFilePath(), path)) return path = source;
    tallow::Database db = tallow::loadDatabase(source.toStdString());
    tallow::NotesMap notes;
    const QString texts[] = {QStringLiteral("checked"), QStringLiteral("Keep"), QStringLiteral("odd picture"),
                             QStringLiteral("ask about this one")};
    for (std::size_t i = 0; i < db.records.size(); i += 50) notes[db.records[i].gid] = texts[(i / 50) % 4];
    tallow::saveNotesFile(tallow::notesPathFor(path), notes);
    return path;
}

QAction* sortAction(tallow::MainWindow& window, const QString& text) {
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == text) return action;
    return nullptr;
}

// Times `sort` from `setUp` (untimed) to the re-sorted table, again and again; the window
// holds the database with notes, filtered by `filter`. `stallMs`: the longest the window's
// thread served no event in any of the sorts.
template <typename SetUp, typename Sort>
void timeSorts(benchmark::State& state, const QString& filter, const SetUp& setUp, const Sort& sort) {
    tallow::MainWindow window;
    window.show();
    window.openDatabase(databaseWithNotes());
    if (!filter.isEmpty()) window.filterEdit()->setText(filter);
    settle();
    StallWatch watch;
    double stall = 0;
    for (auto _ : state) {
        setUp(window);
        settle();
        watch.start();
        const auto start = Clock::now();
        sort(window);
        settle();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        stall = std::max(stall, watch.stop());
    }
    state.counters["rows"] = static_cast<double>(window.sortProxy()->rowCount());
    state.counters["stallMs"] = stall;
}

// A click on a column header (column, order), from file order.
void BM_SortHeaderClick(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    const auto order = static_cast<Qt::SortOrder>(state.range(1));
    timeSorts(
        state, QString(),
        [](tallow::MainWindow& w) { w.tableView()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder); },
        [column, order](tallow::MainWindow& w) { w.tableView()->horizontalHeader()->setSortIndicator(column, order); });
}

// Each item of View > Sort, from the table sorted by length (by descending gid for the
// items that sort by length or restore file order).
void sortMenuItem(benchmark::State& state, const QString& item, const QString& filter = QString()) {
    const bool fromGid = item.contains(QLatin1String("length")) || item.contains(QLatin1String("Natural"));
    const QString before = fromGid ? QStringLiteral("By GID &descending") : QStringLiteral("By &length (largest)");
    timeSorts(
        state, filter,
        [before](tallow::MainWindow& w) {
            w.recordModel()->setTypeFirst(0);
            sortAction(w, before)->trigger();
        },
        [&item](tallow::MainWindow& w) { sortAction(w, item)->trigger(); });
}

void BM_SortMenuNatural(benchmark::State& state) { sortMenuItem(state, QStringLiteral("&Natural (file) order")); }
void BM_SortMenuByType(benchmark::State& state) { sortMenuItem(state, QStringLiteral("By &type")); }
void BM_SortMenuByGid(benchmark::State& state) { sortMenuItem(state, QStringLiteral("By &GID")); }
void BM_SortMenuByGidDescending(benchmark::State& state) { sortMenuItem(state, QStringLiteral("By GID &descending")); }
void BM_SortMenuByLength(benchmark::State& state) { sortMenuItem(state, QStringLiteral("By &length (largest)")); }
void BM_SortMenuByNote(benchmark::State& state) { sortMenuItem(state, QStringLiteral("By n&ote")); }

// A Type first item, from the table sorted by length with no type put first.
void BM_SortTypeFirst(benchmark::State& state) {
    static const char* const items[] = {"By atoms first", "By picture first", "By text first", "By binary first",
                                        "By list first"};
    sortMenuItem(state, QString::fromLatin1(items[state.range(0)]));
}

// With a type put first, a click on the Type header (ascending: that type first,
// descending: last), then By type, which sorts and clears it again.
void BM_SortTypeFirstThenHeader(benchmark::State& state) {
    const auto order = static_cast<Qt::SortOrder>(state.range(0));
    timeSorts(
        state, QString(),
        [](tallow::MainWindow& w) {
            sortAction(w, QStringLiteral("By GID &descending"))->trigger();
            sortAction(w, QStringLiteral("By picture first"))->trigger();
            w.tableView()->horizontalHeader()->setSortIndicator(tallow::RecordTableModel::ColGid, Qt::AscendingOrder);
        },
        [order](tallow::MainWindow& w) {
            w.tableView()->horizontalHeader()->setSortIndicator(tallow::RecordTableModel::ColType, order);
        });
}

void BM_SortTypeFirstOff(benchmark::State& state) {
    timeSorts(
        state, QString(),
        [](tallow::MainWindow& w) {
            sortAction(w, QStringLiteral("By GID &descending"))->trigger();
            sortAction(w, QStringLiteral("By text first"))->trigger();
        },
        [](tallow::MainWindow& w) { sortAction(w, QStringLiteral("By &type"))->trigger(); });
}

// Sorts while a filter hides most records: in a generated million-record database the
// gids run from 0x00100000 to about 0x00560000, so "0x002" keeps between a fifth and a
// quarter of them.
const QString kSomeGids = QStringLiteral("0x002");
void BM_SortUnderFilterByType(benchmark::State& state) { sortMenuItem(state, QStringLiteral("By &type"), kSomeGids); }
void BM_SortUnderFilterByLength(benchmark::State& state) {
    sortMenuItem(state, QStringLiteral("By &length (largest)"), kSomeGids);
}
void BM_SortUnderFilterByNote(benchmark::State& state) { sortMenuItem(state, QStringLiteral("By n&ote"), kSomeGids); }
void BM_SortUnderFilterTypeFirst(benchmark::State& state) {
    sortMenuItem(state, QStringLiteral("By text first"), kSomeGids);
}

// Undoes and redoes one step again and again, each time until the table has followed: the
// table is rebuilt from the records and notes and sorted again (by type, descending), under
// the filter `filter` (none when empty). `stallMs` is the longest the window's thread went
// without serving its events in any of them.
template <typename MakeStep>
void timeResets(benchmark::State& state, const MakeStep& makeStep) {
    tallow::MainWindow window;
    window.show();
    window.openDatabase(databaseWithNotes());
    window.sortProxy()->sort(tallow::RecordTableModel::ColType, Qt::DescendingOrder);
    if (state.range(0) != 0) window.filterEdit()->setText(kSomeGids);
    settle();
    window.undoStack()->push(makeStep(window));
    settle();
    StallWatch watch;
    double stall = 0;
    int i = 0;
    for (auto _ : state) {
        watch.start();
        const auto start = Clock::now();
        if (i++ % 2 == 0) window.undoStack()->undo();
        else window.undoStack()->redo();
        settle();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        stall = std::max(stall, watch.stop());
    }
    state.counters["rows"] = static_cast<double>(window.sortProxy()->rowCount());
    state.counters["stallMs"] = stall;
}

// An edit of a record (its flags word set to the value it has): the rows are rebuilt from
// the records. Argument: 1 under a filter.
void BM_ResetAfterEdit(benchmark::State& state) {
    timeResets(state, [](tallow::MainWindow& w) {
        const int index = static_cast<int>(w.database().records.size() / 2);
        return new tallow::SetFlagsCommand(w, index, w.database().records[static_cast<std::size_t>(index)].flags);
    });
}

// A note set and taken off again (the sidecar written each time): the rows are rebuilt from
// the notes. Argument: 1 under a filter.
void BM_ResetAfterNote(benchmark::State& state) {
    timeResets(state, [](tallow::MainWindow& w) {
        const int index = static_cast<int>(w.database().records.size() / 3);
        return new tallow::NoteCommand(w, index, w.database().records[static_cast<std::size_t>(index)].gid,
                                       QStringLiteral("looked at"));
    });
}

// The table's share of opening: a loaded database handed to the table (model reset, sort
// proxy, view) until the table is drawn, the database itself read beforehand. (No row is
// selected: the inspector would look in the window's own database, which stays empty.)
void BM_TableShowsDatabase(benchmark::State& state) {
    const tallow::Database db = tallow::loadDatabase(databasePath());
    tallow::MainWindow window;
    window.show();
    settle();
    for (auto _ : state) {
        window.recordModel()->setDatabase(nullptr);
        settle();
        const auto start = Clock::now();
        window.recordModel()->setDatabase(&db);
        settle();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["rows"] = static_cast<double>(window.sortProxy()->rowCount());
    }
    window.recordModel()->setDatabase(nullptr);
}

// Copy rows and Export table: what the window's thread does before the text is made on a
// worker (the snapshot of the rows in the view's order), at 1,000,000 rows of a database
// built in memory, sorted by type so that the view's order is not the file's; then, for
// comparison, the work the worker does with it (the CSV text).
const tallow::Database& millionRecords() {
    static const tallow::Database db = [] {
        tallow::Database made;
        made.valid = true;
        made.records.reserve(1000000);
        const char types[] = "aptbl";
        for (std::uint32_t i = 0; i < 1000000; ++i)
            tallow::addRecord(made, tallow::makeRecord(0x100000 + i * 3, static_cast<std::uint8_t>(types[i % 5]),
                                                       tallow::Payload(tallow::Bytes(16, 'x'))));
        return made;
    }();
    return db;
}

void tableSnapshot(benchmark::State& state, bool selection) {
    const tallow::Database& db = millionRecords();
    tallow::MainWindow window;
    window.show();
    window.recordModel()->setDatabase(&db);
    window.sortProxy()->sort(tallow::RecordTableModel::ColType, Qt::AscendingOrder);
    settle();
    std::vector<int> rows;
    if (selection) {
        rows.resize(static_cast<std::size_t>(window.sortProxy()->rowCount()));
        std::iota(rows.begin(), rows.end(), 0);
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        const tallow::TableSnapshot table =
            selection ? tallow::snapshotTable(*window.recordModel(), *window.sortProxy(), nullptr, &rows)
                      : tallow::snapshotTable(*window.recordModel(), *window.sortProxy(),
                                              window.tableView()->horizontalHeader());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["rows"] = static_cast<double>(table.records.size());
    }
    window.recordModel()->setDatabase(nullptr);
}
void BM_TableSnapshotExport1M(benchmark::State& state) { tableSnapshot(state, false); }
void BM_TableSnapshotCopyAll1M(benchmark::State& state) { tableSnapshot(state, true); }

void BM_TableCsvOnWorker1M(benchmark::State& state) {
    const tallow::Database& db = millionRecords();
    tallow::MainWindow window;
    window.recordModel()->setDatabase(&db);
    settle();
    const tallow::TableSnapshot table =
        tallow::snapshotTable(*window.recordModel(), *window.sortProxy(), window.tableView()->horizontalHeader());
    for (auto _ : state) {
        const auto start = Clock::now();
        const QByteArray csv = tallow::snapshotAsCsv(table);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["MB"] = static_cast<double>(csv.size()) / 1e6;
    }
    window.recordModel()->setDatabase(nullptr);
}

BENCHMARK(BM_TableSnapshotExport1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TableSnapshotCopyAll1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TableCsvOnWorker1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK(BM_OpenToFirstRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TableShowsDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FilterKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FilterKeystrokeMatchingMany)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FilterKeystrokeMatchingManyUnsorted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FilterKeystrokeSortedByType)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FilterKeystrokeTypingWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void headerClickArgs(benchmark::internal::Benchmark* b) {
    for (int column = 0; column < tallow::RecordTableModel::ColumnCount; ++column)
        for (int order : {int(Qt::AscendingOrder), int(Qt::DescendingOrder)}) b->Args({column, order});
}
#define TALLOW_SORT_BENCHMARK(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)
TALLOW_SORT_BENCHMARK(BM_SortHeaderClick)->Apply(headerClickArgs);
TALLOW_SORT_BENCHMARK(BM_SortMenuNatural);
TALLOW_SORT_BENCHMARK(BM_SortMenuByType);
TALLOW_SORT_BENCHMARK(BM_SortMenuByGid);
TALLOW_SORT_BENCHMARK(BM_SortMenuByGidDescending);
TALLOW_SORT_BENCHMARK(BM_SortMenuByLength);
TALLOW_SORT_BENCHMARK(BM_SortMenuByNote);
TALLOW_SORT_BENCHMARK(BM_SortTypeFirst)->DenseRange(0, 4);
TALLOW_SORT_BENCHMARK(BM_SortTypeFirstThenHeader)->Arg(Qt::AscendingOrder)->Arg(Qt::DescendingOrder);
TALLOW_SORT_BENCHMARK(BM_SortTypeFirstOff);
TALLOW_SORT_BENCHMARK(BM_SortUnderFilterByType);
TALLOW_SORT_BENCHMARK(BM_SortUnderFilterByLength);
TALLOW_SORT_BENCHMARK(BM_SortUnderFilterByNote);
TALLOW_SORT_BENCHMARK(BM_SortUnderFilterTypeFirst);
TALLOW_SORT_BENCHMARK(BM_ResetAfterEdit)->Arg(0)->Arg(1);
TALLOW_SORT_BENCHMARK(BM_ResetAfterNote)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    tallow::keepFreedMemoryForReuse();  // as the program itself does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

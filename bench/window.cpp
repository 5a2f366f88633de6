// The window at scale, offscreen: from construction to the first row shown, and from a
// filter keystroke to the updated table.
//   BENCH_DB=path/to/big.idx bench_window     (default: a 100,000-record database generated here)
#include "app/window/mainwindow.h"
#include "app/window/recordtablemodel.h"
#include "core/reader.h"
#include "core/writer.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

void BM_OpenToFirstRow(benchmark::State& state) {
    const QString path = QString::fromStdString(databasePath());
    for (auto _ : state) {
        const auto start = Clock::now();
        tallow::MainWindow window;
        window.show();
        window.openDatabase(path);
        settle();
        if (!window.tableView()->currentIndex().isValid()) state.SkipWithError("no row shown");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// Types into the filter box, alternating between two texts as typing and deleting one
// letter would, and times each keystroke until the table has followed. `sortColumn` -1
// leaves the table in file order.
void filterKeystrokes(benchmark::State& state, const QString& first, const QString& second, int sortColumn = -1) {
    tallow::MainWindow window;
    window.show();
    window.openDatabase(QString::fromStdString(databasePath()));
    if (sortColumn >= 0) window.sortProxy()->sort(sortColumn, Qt::DescendingOrder);
    settle();
    const QString texts[2] = {first, second};
    int i = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        window.filterEdit()->setText(texts[i++ % 2]);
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

// The same with the table sorted by type, so that every reset re-sorts all rows.
void BM_FilterKeystrokeSortedByType(benchmark::State& state) {
    filterKeystrokes(state, QStringLiteral("ab"), QStringLiteral("a"), tallow::RecordTableModel::ColType);
}

BENCHMARK(BM_OpenToFirstRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FilterKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FilterKeystrokeMatchingMany)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FilterKeystrokeSortedByType)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Showing one record in the inspector, offscreen: the time the window's thread spends from the
// selection to the painted pane, for the worst records we know of. Linked into bench_window.
//   BM_ShowRecordAtoms10MB       an atom stream of 10 MB of bare atoms (ten million lines)
//   BM_ShowRecordTextLine20MB    a text record that is one line of 20 MB
//   BM_ShowRecordBinary1MB       a 1 MB binary record (hex dump, no picture)
//   BM_ShowRecordPicture4000     a 4000x4000 PNG picture record (decoded on the worker)
//   BM_ShowRecordZoomStep4000    one Ctrl+wheel zoom step on that picture, up to 32x and back
//   BM_ShowRecordOrdinary/K      an ordinary record of each kind, its pane painted: K = 0 a 4 KB
//                                text, 1 a short atom stream, 2 a 320x240 PNG picture (its
//                                decoding waited for), 3 a 4 KB binary record
// Each iteration selects a small record first, so the measured selection always shows afresh.
// The "peakMB" counter is the process's peak resident memory after the benchmark.
#include "app/window/mainwindow.h"
#include "core/writer.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

enum Row { SmallRow = 0, AtomsRow, TextRow, BinaryRow, PictureRow, OrdinaryTextRow, OrdinaryAtomsRow,
           OrdinaryPictureRow, OrdinaryBinaryRow };

tallow::Bytes png(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(i * side / 40, 0, side / 40 + 1, side, QColor::fromHsv((i * 9) % 360, 200, 220));
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.write(image);
    return tallow::Bytes(data.begin(), data.end());
}

tallow::Bytes bigPng() { return png(4000); }

const std::string& databasePath() {
    static std::string path;
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() / "tallowmere-bench-show.idx").string();
    tallow::Database db;
    db.valid = true;
    auto add = [&db](std::uint32_t gid, char type, tallow::Bytes payload) {
        tallow::addRecord(db, tallow::makeRecord(gid, static_cast<std::uint8_t>(type), tallow::Payload(std::move(payload))));
    };
    add(0x100, 't', tallow::Bytes{'h', 'i'});
    tallow::Bytes atoms(10 * 1024 * 1024 + 3, 0x61);
    atoms[0] = atoms[1] = atoms[2] = 0;
    add(0x101, 'a', std::move(atoms));
    add(0x102, 't', tallow::Bytes(20 * 1024 * 1024, 'x'));
    tallow::Bytes binary(1024 * 1024);
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<std::uint8_t>(i * 7 + 3);
    add(0x103, 'b', std::move(binary));
    add(0x104, 'p', bigPng());
    std::string text;
    while (text.size() < 4096) text += "The quick brown fox jumps over the lazy dog, line " + std::to_string(text.size()) + ".\n";
    add(0x105, 't', tallow::Bytes(text.begin(), text.end()));
    const tallow::Bytes someAtoms{0x00, 0x01, 0x00, 0x64, 0x0A, 0x01, 0x01, 0x07, 0x26, 0x66, 0x01, 0x02, 0x03};
    tallow::Bytes stream;
    for (int i = 0; i < 16; ++i) stream.insert(stream.end(), someAtoms.begin(), someAtoms.end());
    add(0x106, 'a', std::move(stream));
    add(0x107, 'p', png(320));
    tallow::Bytes smallBinary(4096);
    for (std::size_t i = 0; i < smallBinary.size(); ++i) smallBinary[i] = static_cast<std::uint8_t>(i * 13 + 1);
    add(0x108, 'b', std::move(smallBinary));
    tallow::writeDatabaseFile(db, path);
    return path;
}

long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

struct ShownWindow {
    tallow::MainWindow window;
    ShownWindow() {
        window.resize(1280, 800);
        window.show();
        window.openDatabase(QString::fromStdString(databasePath()));
        QCoreApplication::processEvents();
    }
    void select(int row) {
        window.tableView()->selectRow(row);
        // Paint what the user now sees, as the next frame would.
        window.tabWidget()->currentWidget()->repaint();
        QCoreApplication::processEvents();
    }
    void waitForPicture() {
        while (window.pictureBusy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QCoreApplication::processEvents();
    }
};

void showRecord(benchmark::State& state, int row) {
    ShownWindow shown;
    for (auto _ : state) {
        shown.select(SmallRow);
        const auto start = Clock::now();
        shown.select(row);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (row == PictureRow) shown.waitForPicture();
    }
    state.counters["peakMB"] = static_cast<double>(peakResidentKb()) / 1024.0;
}

void BM_ShowRecordAtoms10MB(benchmark::State& state) { showRecord(state, AtomsRow); }
void BM_ShowRecordTextLine20MB(benchmark::State& state) { showRecord(state, TextRow); }
void BM_ShowRecordBinary1MB(benchmark::State& state) { showRecord(state, BinaryRow); }
void BM_ShowRecordPicture4000(benchmark::State& state) { showRecord(state, PictureRow); }

// The everyday case: one frame's worth at most. A picture counts until it is on screen.
void BM_ShowRecordOrdinary(benchmark::State& state) {
    static constexpr Row kRows[] = {OrdinaryTextRow, OrdinaryAtomsRow, OrdinaryPictureRow, OrdinaryBinaryRow};
    static constexpr const char* kKinds[] = {"text", "atoms", "picture", "binary"};
    const Row row = kRows[state.range(0)];
    ShownWindow shown;
    for (auto _ : state) {
        shown.select(SmallRow);
        const auto start = Clock::now();
        shown.select(row);
        if (row == OrdinaryPictureRow) {
            shown.waitForPicture();
            shown.window.tabWidget()->currentWidget()->repaint();
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetLabel(kKinds[state.range(0)]);
}

void BM_ShowRecordZoomStep4000(benchmark::State& state) {
    ShownWindow shown;
    shown.select(PictureRow);
    shown.waitForPicture();
    QWidget* viewport = shown.window.imageScrollArea()->viewport();
    int step = 0;
    double largest = 0;
    for (auto _ : state) {
        // 25 steps reach 32x; then back down, and up again.
        const bool up = (step++ / 25) % 2 == 0;
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        const auto start = Clock::now();
        QApplication::sendEvent(viewport, &wheel);
        viewport->repaint();
        QCoreApplication::processEvents();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        largest = std::max(largest, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["slowestMs"] = largest * 1000.0;
    state.counters["peakMB"] = static_cast<double>(peakResidentKb()) / 1024.0;
}

BENCHMARK(BM_ShowRecordAtoms10MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ShowRecordTextLine20MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ShowRecordBinary1MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ShowRecordPicture4000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ShowRecordOrdinary)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ShowRecordZoomStep4000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

#pragma once
// Whole-database work (loading, saving, merging, harvesting) off the window's thread: the
// window keeps painting, shows a busy cursor at once and a progress dialog past half a second.

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace tallow {

// Runs `work` on a worker thread and returns when it has finished. Meanwhile the event loop
// runs without user input (so nothing can change what the work reads), the cursor is busy,
// and past 500 ms a progress dialog with `label` is shown over `window`. An exception thrown
// by the work is thrown again here.
void runBusyWork(QWidget* window, const QString& label, const std::function<void()>& work);

template <typename Work>
auto runBusy(QWidget* window, const QString& label, Work&& work) {
    std::optional<decltype(work())> result;
    runBusyWork(window, label, [&] { result.emplace(work()); });
    return std::move(*result);
}

// True while busy work runs; commands that reach the window then (a close, a drop) wait.
bool busyWorkRunning();

// For tests: runs on the worker thread before each piece of work (null: none).
void setBusyWorkHook(std::function<void()> hook);

}  // namespace tallow

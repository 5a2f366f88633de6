#pragma once
// Whole-database work (loading, saving, merging, harvesting, extracting, exporting) off the
// window's thread: the window keeps painting but takes no input, shows a busy cursor at once
// and a progress dialog past half a second.

#include <QString>

#include <cstddef>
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

// What cancellable work calls as it goes: `done` of `total` pieces are finished. It returns
// false once the user has pressed Cancel; the work then stops at the next safe point.
using BusyProgressFn = std::function<bool(std::size_t done, std::size_t total)>;

// `work` as busy work when it passes over `count` things and that is at least `from`; at
// once otherwise.
template <typename Work>
auto runBusyFrom(std::size_t count, std::size_t from, QWidget* window, const QString& label, Work&& work) {
    if (count < from) return work();
    return runBusy(window, label, std::forward<Work>(work));
}

// As runBusyWork, for work that may be abandoned: the dialog, titled `title`, shows the
// progress the work reports and has a Cancel button. Only the dialog takes input; the rest
// of the application takes none until the work has returned.
void runCancellableBusyWork(QWidget* window, const QString& title, const QString& label,
                            const std::function<void(const BusyProgressFn&)>& work);

template <typename Work>
auto runCancellableBusy(QWidget* window, const QString& title, const QString& label, Work&& work) {
    std::optional<decltype(work(BusyProgressFn()))> result;
    runCancellableBusyWork(window, title, label, [&](const BusyProgressFn& progress) { result.emplace(work(progress)); });
    return std::move(*result);
}

// True while busy work runs; commands that reach the window then (a close, a drop) wait.
bool busyWorkRunning();

// For tests: runs on the worker thread before each piece of work (null: none).
void setBusyWorkHook(std::function<void()> hook);

}  // namespace tallow

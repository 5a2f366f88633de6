#include "app/window/busywork.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace tallow {

namespace {

constexpr int kProgressDelayMs = 500;

int g_busyDepth = 0;
std::function<void()>& busyHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

bool busyWorkRunning() { return g_busyDepth > 0; }

void setBusyWorkHook(std::function<void()> hook) { busyHook() = std::move(hook); }

void runBusyWork(QWidget* window, const QString& label, const std::function<void()>& work) {
    ++g_busyDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    std::exception_ptr failure;
    const std::function<void()> hook = busyHook();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            if (hook) hook();
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);

    // No Cancel: a save must never be abandoned half way, and the other work reads the open
    // database, which has to stay as it is until the work is done.
    std::unique_ptr<QProgressDialog> progress;
    QTimer showProgress;
    showProgress.setSingleShot(true);
    showProgress.setTimerType(Qt::PreciseTimer);
    QObject::connect(&showProgress, &QTimer::timeout, &loop, [&] {
        progress = std::make_unique<QProgressDialog>(label, QString(), 0, 0, window);
        progress->setWindowTitle(QStringLiteral("Tallowmere"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->show();
    });

    worker->start();
    showProgress.start(kProgressDelayMs);
    if (!worker->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    showProgress.stop();
    progress.reset();

    QApplication::restoreOverrideCursor();
    --g_busyDepth;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tallow

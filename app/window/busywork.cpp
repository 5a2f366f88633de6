#include "app/window/busywork.h"

#include <QCoreApplication>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

namespace tallow {

namespace {

constexpr int kProgressDelayMs = 500;
constexpr int kProgressUpdateMs = 50;

int g_busyDepth = 0;
std::function<void()>& busyHook() {
    static std::function<void()> hook;
    return hook;
}

// Drops every piece of user input (keys, shortcuts, mouse, wheel, touch, drags and drops)
// that is not meant for the progress dialog, for as long as it is installed. Input the event
// loop holds back would otherwise still reach the window through the dialog's own event
// processing or through events that tools send directly.
class InputGate : public QObject {
public:
    explicit InputGate(const std::unique_ptr<QProgressDialog>& dialog) : m_dialog(dialog) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputGate() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputGate(const InputGate&) = delete;
    InputGate& operator=(const InputGate&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!isUserInput(event->type()) && !event->isInputEvent()) return false;
        return !forDialog(receiver);
    }

private:
    static bool isUserInput(QEvent::Type type) {
        switch (type) {
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::FileOpen:
            return true;
        default:
            return false;
        }
    }
    bool forDialog(QObject* receiver) const {
        const QProgressDialog* dialog = m_dialog.get();
        if (dialog == nullptr) return false;
        // The system hands input to the dialog's window before the window hands it on.
        if (receiver->isWindowType()) return receiver == dialog->windowHandle();
        for (QObject* o = receiver; o != nullptr; o = o->parent()) {
            if (o == dialog) return true;
            // Only the dialog's own widgets: the window it sits over is its parent too.
            if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) return false;
        }
        return false;
    }

    const std::unique_ptr<QProgressDialog>& m_dialog;
};

// The one way work runs off the window's thread. `cancellable` gives the dialog a Cancel
// button and lets it take input; otherwise the event loop holds all user input back.
void runOffTheWindowThread(QWidget* window, const QString& title, const QString& label, bool cancellable,
                           const std::function<void(const BusyProgressFn&)>& work) {
    ++g_busyDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> total{0};
    std::atomic<bool> cancelled{false};
    const BusyProgressFn progress = [&](std::size_t d, std::size_t t) {
        done = d;
        total = t;
        return !cancelled.load();
    };

    std::exception_ptr failure;
    const std::function<void()> hook = busyHook();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            if (hook) hook();
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);

    std::unique_ptr<QProgressDialog> dialog;
    const InputGate gate(dialog);

    // Without Cancel the work must run to its end: a save must never be abandoned half way,
    // and the other work reads the open database, which has to stay as it is until then.
    QTimer showProgress;
    showProgress.setSingleShot(true);
    showProgress.setTimerType(Qt::PreciseTimer);
    QObject::connect(&showProgress, &QTimer::timeout, &loop, [&] {
        const QString cancel = cancellable ? QCoreApplication::translate("tallow::MainWindow", "Cancel") : QString();
        dialog = std::make_unique<QProgressDialog>(label, cancel, 0, 0, window);
        dialog->setWindowTitle(title);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        if (cancellable)
            QObject::connect(dialog.get(), &QProgressDialog::canceled, &loop, [&] {
                cancelled = true;
                // The work may take a while to wind down: the dialog stays up and says so
                // (it hides itself when cancelled), with nothing left to press.
                // Hidden, not removed: the button is still delivering its click.
                if (auto* button = dialog->findChild<QPushButton*>()) button->hide();
                dialog->setLabelText(QCoreApplication::translate("tallow::MainWindow", "Cancelling\u2026"));
                dialog->setRange(0, 0);
                dialog->show();
            });
        dialog->show();
    });

    QTimer showDone;
    showDone.setInterval(kProgressUpdateMs);
    QObject::connect(&showDone, &QTimer::timeout, &loop, [&] {
        // Escape or the close button would hide it again: it stays until the work has stopped.
        if (dialog && cancelled && !dialog->isVisible()) dialog->show();
        if (!dialog || dialog->wasCanceled()) return;
        const int max = static_cast<int>(std::min<std::size_t>(total.load(), std::size_t{1} << 30));
        if (max <= 0) return;
        if (dialog->maximum() != max) dialog->setMaximum(max);
        dialog->setValue(static_cast<int>(std::min<std::size_t>(done.load(), static_cast<std::size_t>(max))));
    });

    worker->start();
    showProgress.start(kProgressDelayMs);
    if (cancellable) showDone.start();
    if (!worker->isFinished())
        loop.exec(cancellable ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    showProgress.stop();
    showDone.stop();
    dialog.reset();

    QApplication::restoreOverrideCursor();
    --g_busyDepth;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

bool busyWorkRunning() { return g_busyDepth > 0; }

void setBusyWorkHook(std::function<void()> hook) { busyHook() = std::move(hook); }

void runBusyWork(QWidget* window, const QString& label, const std::function<void()>& work) {
    runOffTheWindowThread(window, QStringLiteral("Tallowmere"), label, false,
                          [&work](const BusyProgressFn&) { work(); });
}

void runCancellableBusyWork(QWidget* window, const QString& title, const QString& label,
                            const std::function<void(const BusyProgressFn&)>& work) {
    runOffTheWindowThread(window, title, label, true, work);
}

}  // namespace tallow

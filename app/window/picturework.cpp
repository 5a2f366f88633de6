#include "app/window/picturework.h"

#include "app/headless/converter.h"

#include <QMetaObject>
#include <QTimer>

#include <mutex>
#include <system_error>
#include <thread>

namespace tallow {

// What a worker thread shares with the window: whom to tell, or nobody once the window is gone.
struct PictureWork::Link {
    std::mutex mutex;
    PictureWork* target = nullptr;
};

namespace {

constexpr int kGraceMs = 1000;
// A picture too large to show is previewed at most this large.
constexpr QSize kPreviewBound(480, 480);

}  // namespace

PictureWork::PictureWork(std::shared_ptr<ConverterRunner> runner, QObject* parent)
    : QObject(parent), runner_(std::move(runner)), link_(std::make_shared<Link>()), deadline_(new QTimer(this)) {
    link_->target = this;
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        if (!busy_) return;
        cancel();
        emit gaveUp();
    });
}

PictureWork::~PictureWork() {
    cancel();
    const std::lock_guard<std::mutex> lock(link_->mutex);
    link_->target = nullptr;
}

void PictureWork::cancel() {
    if (cancel_) cancel_->store(true);
    cancel_.reset();
    ++job_;
    busy_ = false;
    deadline_->stop();
}

void PictureWork::start(std::uint8_t typeLetter, QByteArray payload) {
    cancel();
    const std::uint64_t job = job_;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    cancel_ = cancelled;
    busy_ = true;
    const int budget = runner_->timeLimitMs;
    deadline_->start(budget + kGraceMs);

    // A thread of its own per picture: a picture that takes long to decode cannot hold up the next.
    // The image formats are looked up here first, never first on such a thread (see there why).
    prepareImageFormats();
    auto work = [link = link_, runner = runner_, cancelled, job, typeLetter, payload = std::move(payload), budget] {
        if (cancelled->load()) return;
        const ByteView bytes(reinterpret_cast<const std::uint8_t*>(payload.constData()),
                             static_cast<std::size_t>(payload.size()));
        const PictureResult result =
            renderPicture(typeLetter, bytes, *runner, [&cancelled] { return cancelled->load(); }, budget,
                          kPreviewBound);
        if (result.cancelled || cancelled->load()) return;
        const std::lock_guard<std::mutex> lock(link->mutex);
        if (PictureWork* target = link->target)
            QMetaObject::invokeMethod(target, [target, job, result] { target->deliver(job, result); },
                                      Qt::QueuedConnection);
    };
    try {
        std::thread(work).detach();  // a copy: on failure `work` must still be whole
    } catch (const std::system_error&) {
        // No thread to be had (the system is out of them): decode here rather than show nothing.
        work();
    }
}

void PictureWork::deliver(std::uint64_t job, const PictureResult& result) {
    if (job != job_ || !busy_) return;  // a newer selection came first
    busy_ = false;
    deadline_->stop();
    cancel_.reset();
    emit finished(result);
}

}  // namespace tallow

#pragma once
// Decodes the selected record's picture (and runs the converter) on a worker thread, so the
// window never waits for a picture. Only the newest request counts: starting another one, or
// cancelling, drops the older result and ends its converter at once.

#include "app/headless/picture.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>

class QTimer;

namespace tallow {

class ConverterRunner;

class PictureWork : public QObject {
    Q_OBJECT

public:
    PictureWork(std::shared_ptr<ConverterRunner> runner, QObject* parent = nullptr);
    ~PictureWork() override;

    // Starts on the decoded payload of a picture record; `finished` follows unless cancelled.
    // Past the converter's time limit (plus a grace second) `gaveUp` is emitted instead.
    void start(std::uint8_t typeLetter, QByteArray payload);
    void cancel();
    bool busy() const { return busy_; }
    // Which request is the newest; changes with every start and cancel.
    std::uint64_t job() const { return job_; }

signals:
    void finished(const tallow::PictureResult& result);
    void gaveUp();

private:
    struct Link;

    void deliver(std::uint64_t job, const PictureResult& result);

    std::shared_ptr<ConverterRunner> runner_;
    std::shared_ptr<Link> link_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::uint64_t job_ = 0;
    bool busy_ = false;
    QTimer* deadline_ = nullptr;
};

}  // namespace tallow

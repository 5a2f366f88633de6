#pragma once
// What the per-system file readers share.

#include "core/fileimage.h"

#include <cstring>
#include <memory>
#include <string>

namespace tallow::fileimage_detail {

// The progress of a read that is over: everything there is, is in.
class ReadDone final : public ReadProgress {
public:
    explicit ReadDone(std::size_t size) : size_(size) {}
    std::size_t waitFor(std::size_t) override { return size_; }

private:
    std::size_t size_;
};

// Bytes read into an ordinary vector: pipes, small files, and every file where there are no
// huge pages to ask for.
class VectorBuffer final : public SharedBuffer {
public:
    Bytes bytes;
    const std::uint8_t* data() const override { return bytes.data(); }
    std::size_t size() const override { return bytes.size(); }
};

// Where a read tells why it failed: the caller's places, or its own when the caller gave none.
// Both are cleared when the read starts.
class FailureReport {
public:
    FailureReport(ReadFailure* failure, std::string* error)
        : failure_(failure ? failure : &ownFailure_), error_(error ? error : &ownError_) {
        *failure_ = ReadFailure::None;
        error_->clear();
    }
    FailureReport(const FailureReport&) = delete;
    FailureReport& operator=(const FailureReport&) = delete;

    // Records `why`, with the system's reason for `err` when it is not 0; always null.
    std::shared_ptr<const SharedBuffer> fail(ReadFailure why, int err) {
        *failure_ = why;
        if (err) *error_ = std::strerror(err);
        return nullptr;
    }

private:
    ReadFailure ownFailure_ = ReadFailure::None;
    std::string ownError_;
    ReadFailure* failure_;
    std::string* error_;
};

}  // namespace tallow::fileimage_detail

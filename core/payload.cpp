/*
 * Builds payloads as a shared owner plus a pointer and length into its bytes, so copies share the
 * bytes and equality compares contents.
 */
#include "core/payload.h"

#include <cstring>

namespace tallow {
namespace {

class OwnedBuffer final : public SharedBuffer {
public:
    explicit OwnedBuffer(Bytes bytes) : bytes_(std::move(bytes)) {}
    const std::uint8_t* data() const override { return bytes_.data(); }
    std::size_t size() const override { return bytes_.size(); }

private:
    Bytes bytes_;
};

}  // namespace

Payload::Payload(Bytes bytes) {
    if (bytes.empty()) return;
    auto owned = std::make_shared<const OwnedBuffer>(std::move(bytes));
    // Read from the buffer after the move, so the pointer refers to the vector that owner_ keeps
    // alive.
    data_ = owned->data();
    size_ = owned->size();
    owner_ = std::move(owned);
}

Payload::Payload(std::shared_ptr<const SharedBuffer> buffer, std::size_t offset, std::size_t size) {
    // Checking offset first keeps the subtraction from wrapping: with 100 bytes, offset 90 and
    // size 20 fail because 20 > 10, leaving the payload empty.
    if (!buffer || size == 0 || offset > buffer->size() || size > buffer->size() - offset) return;
    data_ = buffer->data() + offset;
    size_ = size;
    owner_ = std::move(buffer);
}

Payload Payload::copyOf(ByteView bytes) { return Payload(Bytes(bytes.begin(), bytes.end())); }

bool operator==(const Payload& a, const Payload& b) {
    return a.size_ == b.size_ && (a.data_ == b.data_ || a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
}

}  // namespace tallow

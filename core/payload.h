#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tallow {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// An immutable block of bytes that many payloads may point into (a loaded file image).
class SharedBuffer {
public:
    virtual ~SharedBuffer() = default;
    virtual const std::uint8_t* data() const = 0;
    virtual std::size_t size() const = 0;
};

// A record's payload bytes with value semantics. The bytes never change once made;
// "changing" a payload means assigning a new one. Copies are cheap because they share
// the immutable bytes, yet behave as independent values: no copy ever sees another's
// assignment. A loaded payload points into the file image instead of owning a copy.
class Payload {
public:
    Payload() = default;
    Payload(Bytes bytes);  // takes the bytes over
    Payload(std::shared_ptr<const SharedBuffer> buffer, std::size_t offset, std::size_t size);
    static Payload copyOf(ByteView bytes);

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t operator[](std::size_t i) const { return data_[i]; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }
    ByteView view() const { return {data_, size_}; }
    operator ByteView() const { return view(); }
    Bytes toBytes() const { return Bytes(begin(), end()); }

    friend bool operator==(const Payload& a, const Payload& b);

private:
    std::shared_ptr<const SharedBuffer> owner_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace tallow

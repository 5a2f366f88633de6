#pragma once
// The one walk over an atom stream that both the decoder and the atom-number search use,
// so the two can never disagree about where an atom starts or what number it carries.

#include <cstddef>
#include <cstdint>

namespace tallow::atomscan {

struct Step {
    bool isPrefix = false;
    std::int32_t protocol = -1;
    std::int32_t atom = -1;
    // The data field: `dataLen` bytes at `data`, or the single byte `value` when `isValue`.
    const std::uint8_t* data = nullptr;
    std::size_t dataLen = 0;
    bool isValue = false;
    std::uint8_t value = 0;
    // Prefix steps only.
    std::int32_t po = 0;
    std::int32_t ao = 0;
    bool sticky = false;
};

// Where a walk stands between two atoms: enough to resume it there.
struct State {
    std::size_t pos = 0;
    std::int32_t current = -1;
    std::int32_t po = 0;
    std::int32_t ao = 0;
    bool sticky = false;
};

class Scanner {
public:
    Scanner(const std::uint8_t* bytes, std::size_t size) : p_(bytes), size_(size) {}
    // Resumes a walk of the same bytes where state() was taken.
    Scanner(const std::uint8_t* bytes, std::size_t size, const State& at)
        : p_(bytes), size_(size), pos_(at.pos), current_(at.current), po_(at.po), ao_(at.ao), sticky_(at.sticky) {}

    State state() const { return State{pos_, current_, po_, ao_, sticky_}; }

    // The next atom or prefix byte; false at the end of the input or when the next atom's
    // header is cut off. Never reads at or past `size`.
    bool next(Step& step) {
        if (pos_ >= size_) return false;
        const std::size_t left = size_ - pos_;
        const std::uint8_t* at = p_ + pos_;
        const std::uint8_t d = at[0];
        const int form = d >> 5;
        const std::int32_t low = d & 0x1F;

        if (form == 7) {
            po_ = ((d >> 3) & 3) * 32;
            ao_ = ((d >> 1) & 3) * 32;
            sticky_ = (d & 1) != 0;
            step = Step{};
            step.isPrefix = true;
            step.po = po_;
            step.ao = ao_;
            step.sticky = sticky_;
            pos_ += 1;
            return true;
        }

        std::size_t header = 1;
        std::size_t declared = 0;   // data bytes the atom claims from the stream
        step = Step{};
        switch (form) {
        case 0: {
            if (left < 3) return cutHeader();
            const std::uint8_t b2 = at[2];
            if (b2 < 0x80) {
                header = 3;
                declared = b2;
            } else {
                if (left < 4) return cutHeader();
                header = 4;
                declared = (static_cast<std::size_t>(b2 & 0x7F) << 8) | at[3];
            }
            step.protocol = low | po_;
            step.atom = at[1] | ao_;
            current_ = step.protocol;
            break;
        }
        case 1:
        case 2: {
            if (left < 2) return cutHeader();
            header = 2;
            const std::uint8_t b1 = at[1];
            step.protocol = (b1 & 0x1F) | po_;
            step.atom = low | ao_;
            current_ = step.protocol;
            if (form == 1) {
                declared = b1 >> 5;
            } else {
                step.isValue = true;
                step.value = static_cast<std::uint8_t>(b1 >> 5);
            }
            break;
        }
        case 4:
            if (left < 2) return cutHeader();
            header = 2;
            declared = at[1];
            [[fallthrough]];
        default:  // forms 3 to 6
            step.protocol = current_;
            step.atom = low | ao_;
            if (form == 5 || form == 6) {
                step.isValue = true;
                step.value = static_cast<std::uint8_t>(form - 5);
            }
            break;
        }

        std::size_t taken = declared;
        if (declared > left - header) {
            taken = left - header;
            truncated_ = true;
        }
        step.data = at + header;
        step.dataLen = taken;
        pos_ += header + taken;
        if (!sticky_) po_ = ao_ = 0;
        return true;
    }

    // True when the stream ended inside an atom (a cut header or short data).
    bool truncated() const { return truncated_; }

private:
    bool cutHeader() {
        truncated_ = true;
        pos_ = size_;
        return false;
    }

    const std::uint8_t* p_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::int32_t current_ = -1;
    std::int32_t po_ = 0;
    std::int32_t ao_ = 0;
    bool sticky_ = false;
    bool truncated_ = false;
};

}  // namespace tallow::atomscan

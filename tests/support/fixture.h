#pragma once
// Builds AOLDB-25 file images from a readable description, so that tests read as a table
// of what the file holds:
//
//   Bytes file = FileBuilder()
//       .record(rec(0x2a, 't', "hello"))
//       .garbage("xxxxxxxxxx")
//       .record(rec(0x2b, 'b', bytesOf({0x47, 0x49, 0x46})).enc())
//       .cut(5)            // drop the last five bytes
//       .bytes();

#include "core/database.h"
#include "core/vocabulary.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace tallow::fixture {

inline Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes repeatByte(std::uint8_t value, std::size_t count) { return Bytes(count, value); }

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes encoded(const Bytes& plain) {
    Bytes out = plain;
    for (auto& b : out) b ^= kEncMask;
    return out;
}

// One record as it should appear in the file.
struct RecordSpec {
    std::uint32_t gid = 0;
    std::uint16_t flags = 0;
    Bytes payload;                              // stored bytes (coded already when enc is set)
    std::optional<std::uint32_t> declaredLength; // length field; default: payload size
    std::optional<std::uint32_t> offsetField;    // offset field; default: the real position
    std::uint32_t aux1 = 0;
    std::uint32_t aux2 = 0;

    RecordSpec& withFlags(std::uint16_t bits) { flags |= bits; return *this; }
    // Sets the enc bit and stores the given plain bytes coded.
    RecordSpec& enc() { flags |= kFlagEnc; payload = encoded(payload); return *this; }
    RecordSpec& del() { flags |= kFlagDel; return *this; }
    RecordSpec& declared(std::uint32_t n) { declaredLength = n; return *this; }
    RecordSpec& offset(std::uint32_t n) { offsetField = n; return *this; }
    RecordSpec& aux(std::uint32_t a, std::uint32_t b) { aux1 = a; aux2 = b; return *this; }
};

inline RecordSpec rec(std::uint32_t gid, char type, Bytes payload) {
    RecordSpec r;
    r.gid = gid;
    r.flags = static_cast<std::uint8_t>(type);
    r.payload = std::move(payload);
    return r;
}

inline RecordSpec rec(std::uint32_t gid, char type, std::string_view text) {
    return rec(gid, type, bytesOf(text));
}

class FileBuilder {
public:
    FileBuilder() { reset({0, 0, 0, 0}); }

    FileBuilder& headerWords(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        reset({a, b, c, d});
        return *this;
    }

    FileBuilder& record(const RecordSpec& r) {
        const std::uint32_t pos = static_cast<std::uint32_t>(out_.size());
        put32(kMagic);
        put32(r.gid);
        put32(r.declaredLength.value_or(static_cast<std::uint32_t>(r.payload.size())));
        out_.push_back(static_cast<std::uint8_t>(r.flags & 0xFF));
        out_.push_back(static_cast<std::uint8_t>(r.flags >> 8));
        put32(r.aux1);
        put32(r.aux2);
        put32(r.offsetField.value_or(pos));
        out_.insert(out_.end(), r.payload.begin(), r.payload.end());
        return *this;
    }

    FileBuilder& garbage(const Bytes& b) {
        out_.insert(out_.end(), b.begin(), b.end());
        return *this;
    }
    FileBuilder& garbage(std::string_view text) { return garbage(bytesOf(text)); }

    // Removes the last n bytes, as if the file had been cut short.
    FileBuilder& cut(std::size_t n) {
        out_.resize(n > out_.size() ? 0 : out_.size() - n);
        return *this;
    }

    std::size_t size() const { return out_.size(); }
    const Bytes& bytes() const { return out_; }

    // Writes the image to `path` and returns the path.
    std::string writeTo(const std::filesystem::path& path) const {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(out_.data()), static_cast<std::streamsize>(out_.size()));
        return path.string();
    }

private:
    static constexpr std::uint32_t kMagic = 0x32443252;

    void reset(std::initializer_list<std::uint32_t> words) {
        out_ = Bytes{'A', 'O', 'L', 'D', 'B', '-', '2', '5', 0};
        for (auto w : words) put32(w);
    }
    void put32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    Bytes out_;
};

// A fresh empty folder under the system temp dir, removed when the object dies.
// A UTF-8 path as a path object, and back: std::filesystem reads a plain std::string in the
// ANSI code page on Windows.
inline std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class TempDir {
public:
    TempDir() {
        auto base = std::filesystem::temp_directory_path();
        for (int i = 0;; ++i) {
            path_ = base / ("tallowmere-test-" + std::to_string(::getpid()) + "-" +
                            std::to_string(counter()++) + "-" + std::to_string(i));
            std::error_code ec;
            if (std::filesystem::create_directory(path_, ec)) break;
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The UTF-8 path of `name` (UTF-8) in the folder, as the program's own paths are.
    std::string file(const std::string& name) const { return utf8Of(path_ / pathOf(name)); }

private:
    static int& counter() {
        static int c = 0;
        return c;
    }
    std::filesystem::path path_;
};

inline Bytes readFileBytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The same for UTF-8 paths.
inline Bytes readFileBytes(const std::string& path) { return readFileBytes(pathOf(path)); }
inline Bytes readFileBytes(const char* path) { return readFileBytes(pathOf(path)); }
inline void writeFileBytes(const std::string& path, const Bytes& bytes) { writeFileBytes(pathOf(path), bytes); }
inline void writeFileBytes(const char* path, const Bytes& bytes) { writeFileBytes(pathOf(path), bytes); }

}  // namespace tallow::fixture

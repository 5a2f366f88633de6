#include "core/fileimage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <cstdio>
#include <vector>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tallow {
namespace {

#ifndef _WIN32
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // Linux 5.14 and later
#endif

// Anonymous memory: large images ask for transparent huge pages, which spares the kernel
// hundreds of thousands of 4 KiB page faults on a big database.
class MappedBuffer final : public SharedBuffer {
public:
    explicit MappedBuffer(std::size_t capacity) : capacity_(capacity) {
        if (capacity_ == 0) return;
        void* p = ::mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
#ifdef MADV_HUGEPAGE
        if (capacity_ >= (2u << 20)) {
            ::madvise(p, capacity_, MADV_HUGEPAGE);
            // Fault the whole buffer in at once, before the read: far quicker and steadier than
            // taking the faults one by one inside the read. Older kernels refuse; that is fine.
            ::madvise(p, capacity_, kPopulateWrite);
        }
#endif
        data_ = static_cast<std::uint8_t*>(p);
    }
    ~MappedBuffer() override {
        if (data_) ::munmap(data_, capacity_);
    }
    bool ok() const { return capacity_ == 0 || data_ != nullptr; }
    std::uint8_t* writable() { return data_; }
    void setSize(std::size_t n) { size_ = n; }
    const std::uint8_t* data() const override { return data_; }
    std::size_t size() const override { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};
#endif

class VectorBuffer final : public SharedBuffer {
public:
    Bytes bytes;
    const std::uint8_t* data() const override { return bytes.data(); }
    std::size_t size() const override { return bytes.size(); }
};

}  // namespace

void adviseHugePages(void* p, std::size_t bytes) {
#if !defined(_WIN32) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

#ifdef _WIN32
std::shared_ptr<const SharedBuffer> readFileImage(const std::string& path) {
    // UTF-8 path through the wide-character file interface.
    std::wstring wide;
    {
        int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
        wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        if (n > 0) MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
    }
    std::FILE* f = _wfopen(wide.c_str(), L"rb");
    if (!f) return nullptr;
    auto buffer = std::make_shared<VectorBuffer>();
    char chunk[1 << 16];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) buffer->bytes.insert(buffer->bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return buffer;
}
#else
std::shared_ptr<const SharedBuffer> readFileImage(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<SharedBuffer> result;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        const std::size_t expected = static_cast<std::size_t>(st.st_size);
        auto buffer = std::make_shared<MappedBuffer>(expected);
        if (buffer->ok()) {
            std::size_t got = 0;
            while (got < expected) {
                const ssize_t n = ::read(fd, buffer->writable() + got, expected - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            buffer->setSize(got);
            result = buffer;
        }
    }
    if (!result) {
        // Pipes, devices, empty or unsized files: read until the end.
        auto buffer = std::make_shared<VectorBuffer>();
        std::uint8_t chunk[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            buffer->bytes.insert(buffer->bytes.end(), chunk, chunk + n);
        }
        result = buffer;
    }
    ::close(fd);
    return result;
}
#endif

}  // namespace tallow

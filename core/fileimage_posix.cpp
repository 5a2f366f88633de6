// Reading files on POSIX systems: large regular files into anonymous memory that asks for
// huge pages, read by several threads at once.

#include "core/fileimage.h"
#include "core/fileimage_detail.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#ifdef __linux__
#include <sched.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallow {

using fileimage_detail::FailureReport;
using fileimage_detail::ReadDone;
using fileimage_detail::VectorBuffer;

namespace {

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
        if (capacity_ >= (2u << 20)) ::madvise(p, capacity_, MADV_HUGEPAGE);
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

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

constexpr std::uint64_t kFromFilePosition = ~std::uint64_t{0};

// Reads up to `size` bytes at `out`, from position `at` (leaving the file position alone), or
// from the file position on; the count read, or -1 with errno on a read error.
ssize_t readUpTo(int fd, std::uint8_t* out, std::size_t size, std::uint64_t at = kFromFilePosition) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = at == kFromFilePosition ? ::read(fd, out + got, size - got)
                                                  : ::pread(fd, out + got, size - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Faults in `size` bytes at `out` before they are written: far quicker and steadier than
// taking the faults one by one inside the read. Older kernels refuse; that is fine.
void populate(std::uint8_t* out, std::size_t size) {
    if (size >= (2u << 20)) ::madvise(out, size, kPopulateWrite);
}

// The cores this process may run on (fewer than the machine's when it is pinned to some).
unsigned usableCores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

// Most of reading a big file is the kernel clearing fresh pages and copying from its cache,
// one core at a time per caller: big files are read in chunks, in file order, by several
// helper threads, each faulting in and filling its own chunk. Whoever follows the read waits
// only for the chunks it has reached. A chunk that comes back short (the file was cut
// meanwhile) ends the image there, so what is in is always a leading part of the file.
class ChunkedRead final : public ReadProgress {
public:
    static constexpr std::size_t kChunk = std::size_t{8} << 20;  // multiple of the 2 MiB page

    ChunkedRead(int fd, std::uint8_t* out, std::size_t size)
        : fd_(fd), out_(out), size_(size), chunks_((size + kChunk - 1) / kChunk), got_(chunks_, kPending) {}
    ~ChunkedRead() override { stop(); }
    ChunkedRead(const ChunkedRead&) = delete;
    ChunkedRead& operator=(const ChunkedRead&) = delete;

    // Starts up to `helpers` threads; with none (small files, or no thread to be had) this
    // thread reads everything now.
    void start(unsigned helpers) {
        helpers = static_cast<unsigned>(std::min<std::size_t>(helpers, chunks_));
        if (helpers > 1) {
            // Each helper reads one run of chunks, front to back: runs far apart keep the
            // helpers' page faults off each other's page tables.
            const std::size_t per = (chunks_ + helpers - 1) / helpers;
            try {
                for (std::size_t first = 0; first < chunks_; first += per)
                    threads_.emplace_back([this, first, per] { work(first, std::min(chunks_, first + per)); });
            } catch (const std::system_error&) {
                // No more threads: this one reads the runs that have none.
                const std::size_t started = threads_.size();
                try {
                    work(started * per, chunks_);
                } catch (...) {
                    stop();
                    throw;
                }
            }
        }
        if (threads_.empty()) work(0, chunks_);
    }

    std::size_t waitFor(std::size_t end) override {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ready_ >= end || ended_; });
        return ready_;
    }

    // Waits for the helpers; the count read, or -1 with `err` set.
    ssize_t finish(int* err) {
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        if (err_ != 0) {
            *err = err_;
            return -1;
        }
        return static_cast<ssize_t>(ready_);
    }

    // Ends the read early (the follower gave up): the helpers take no further chunk.
    void stop() {
        stopped_.store(true);
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

private:
    static constexpr ssize_t kPending = -2;

    void work(std::size_t firstChunk, std::size_t endChunk) {
        for (std::size_t i = firstChunk; i < endChunk && !stopped_.load(); ++i) {
            const std::size_t begin = i * kChunk;
            const std::size_t length = std::min(kChunk, size_ - begin);
            populate(out_ + begin, length);
            const ssize_t got = readUpTo(fd_, out_ + begin, length, begin);
            const int err = got < 0 ? errno : 0;
            std::lock_guard<std::mutex> lock(mutex_);
            got_[i] = got;
            if (got < 0 && err_ == 0) err_ = err;
            // Move the front of what is in over every chunk read in full.
            while (!ended_ && front_ < chunks_ && got_[front_] != kPending) {
                const std::size_t chunkLength = std::min(kChunk, size_ - front_ * kChunk);
                const ssize_t n = got_[front_];
                if (n > 0) ready_ += static_cast<std::size_t>(n);
                ++front_;
                if (n < 0 || static_cast<std::size_t>(n) < chunkLength || front_ == chunks_) ended_ = true;
            }
            if (ended_) stopped_.store(true);  // nothing after a short chunk counts
            changed_.notify_all();
        }
    }

    const int fd_;
    std::uint8_t* const out_;
    const std::size_t size_;
    const std::size_t chunks_;
    std::atomic<bool> stopped_{false};
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ssize_t> got_;  // per chunk: bytes read, -1 on error, kPending before
    std::size_t front_ = 0;     // first chunk not yet counted into ready_
    std::size_t ready_ = 0;
    bool ended_ = false;
    int err_ = 0;
};

}  // namespace

std::shared_ptr<const SharedBuffer> readFileImageFollowing(const std::string& path, const FollowRead& follow,
                                                           ReadFailure* failure, std::string* error,
                                                           std::uint64_t limit) {
    FailureReport report(failure, error);
    const auto fail = [&report](ReadFailure why, int err) { return report.fail(why, err); };
    // Without O_NONBLOCK a FIFO that nobody writes would hold the open forever.
    Fd file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) return fail(ReadFailure::CannotOpen, errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return fail(ReadFailure::CannotOpen, errno);
    if (S_ISDIR(st.st_mode)) return fail(ReadFailure::CannotOpen, EISDIR);
    const bool regular = S_ISREG(st.st_mode);
    if (!regular && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) return fail(ReadFailure::NotRegular, 0);
    if (regular && static_cast<std::uint64_t>(st.st_size) > limit) return fail(ReadFailure::TooLarge, 0);
    // From here on reads wait for their data (a pipe's writer may be slow).
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);

    try {
        if (regular && st.st_size > 0) {
            const std::size_t expected = static_cast<std::size_t>(st.st_size);
            auto buffer = std::make_shared<MappedBuffer>(expected);
            if (!buffer->ok()) return fail(ReadFailure::OutOfMemory, ENOMEM);
            buffer->setSize(expected);
            constexpr unsigned kMaxThreads = 8;
            const unsigned helpers =
                expected < 2 * ChunkedRead::kChunk ? 1u : std::max(1u, std::min(usableCores(), kMaxThreads));
            ChunkedRead read(file.fd, buffer->writable(), expected);
            read.start(helpers);
            if (follow) {
                try {
                    follow(buffer, expected, read);
                } catch (...) {
                    read.stop();
                    throw;
                }
            }
            int err = 0;
            const ssize_t got = read.finish(&err);
            if (got < 0) return fail(ReadFailure::ReadError, err);
            // A file cut shorter meanwhile gives what it holds now.
            buffer->setSize(static_cast<std::size_t>(got));
            return buffer;
        }
        // Pipes and files the system reports as empty: read to the end, up to the limit.
        auto buffer = std::make_shared<VectorBuffer>();
        std::vector<std::uint8_t> chunk(1 << 16);
        for (;;) {
            const ssize_t n = readUpTo(file.fd, chunk.data(), chunk.size());
            if (n < 0) return fail(ReadFailure::ReadError, errno);
            if (n == 0) break;
            if (buffer->bytes.size() + static_cast<std::size_t>(n) > limit) return fail(ReadFailure::TooLarge, 0);
            buffer->bytes.insert(buffer->bytes.end(), chunk.begin(), chunk.begin() + n);
        }
        if (follow) {
            ReadDone done(buffer->size());
            follow(buffer, buffer->size(), done);
        }
        return buffer;
    } catch (const std::bad_alloc&) {
        return fail(ReadFailure::OutOfMemory, ENOMEM);
    }
}

std::optional<std::string> readSideFile(const std::string& path, std::uint64_t limit) {
    Fd file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit)
        return std::nullopt;
    try {
        std::string content(static_cast<std::size_t>(st.st_size), '\0');
        const ssize_t got = readUpTo(file.fd, reinterpret_cast<std::uint8_t*>(content.data()), content.size());
        if (got < 0) return std::nullopt;
        content.resize(static_cast<std::size_t>(got));
        return content;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

void adviseHugePages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace tallow

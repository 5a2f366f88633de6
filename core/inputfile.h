#pragma once
// Reading files by name, without blocking on what is not a regular file, and the files of one
// folder where a link is followed only when it stays inside. One implementation per system:
// inputfile_posix.cpp, inputfile_win.cpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tallow {

// A file opened for reading, read in order from the start.
class InputFile {
public:
    InputFile() = default;
    ~InputFile() { close(); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens `path` (UTF-8 on Windows, the name's bytes elsewhere) without waiting for anything
    // (a FIFO without a writer, a device); false with errno set.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return handle_ != -1; }

    // What was opened, as it was then.
    bool isRegular() const { return regular_; }
    bool isFolder() const { return folder_; }
    std::uint64_t size() const { return size_; }

    // Reads up to `size` bytes: how many, 0 at the end, -1 with errno set.
    long long read(void* data, std::size_t size);
    // Back to the first byte; false with errno set.
    bool rewind();

private:
    friend class InputFolder;
    bool describe();

    std::intptr_t handle_ = -1;
    bool regular_ = false;
    bool folder_ = false;
    std::uint64_t size_ = 0;
};

// A folder whose files are opened by name.
class InputFolder {
public:
    enum class Opened { File, Missing, Failed, LinkOutside };

    InputFolder() = default;
    ~InputFolder();
    InputFolder(const InputFolder&) = delete;
    InputFolder& operator=(const InputFolder&) = delete;

    // Opens the folder at `path`; false with errno set.
    bool open(const std::string& path);

    // Opens the file `name` in the folder without blocking. A link there is followed only when
    // it leads to a place inside the folder (LinkOutside otherwise); Failed leaves errno set.
    // Whatever opened is in `file`, regular or not.
    Opened openFile(const std::string& name, InputFile& file) const;

    // The names the folder holds (not "." and ".."), in no particular order; false with errno set.
    bool names(std::vector<std::string>& out) const;

private:
    std::intptr_t handle_ = -1;
    std::string path_;
    std::string realPath_;  // the folder's own path with every link resolved
};

}  // namespace tallow

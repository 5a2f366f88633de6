#pragma once
// A folder that files are written into by name, each file either whole or absent: written
// under a temporary name of its own and renamed into place once complete. One implementation
// per system: outputfolder_posix.cpp (through the open folder), outputfolder_win.cpp.

#include <QByteArray>

#include <cstdint>

namespace tallow {

class OutputFolder {
public:
    OutputFolder() = default;
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Creates the folder at `path` (the name's bytes) when missing; `created` tells whether it
    // was. False with errno set when it was missing and could not be made.
    static bool create(const QByteArray& path, bool& created);

    // Opens the folder at `path`. False with errno set (ENOTDIR: something else stands there).
    bool open(const QByteArray& path);

    // 1 when the folder holds something, 0 when empty, -1 (errno set) when it cannot be read.
    int hasEntries() const;

    // Writes `bytes` to `name` in the folder; on failure the temporary file is removed and
    // errno tells why. `sync` flushes the file to disk before the rename. Without `replace` a
    // file that stands at `name` stays (EEXIST), even one that appeared while this was writing.
    // Safe to call from several threads at once.
    bool writeFile(const QByteArray& name, const QByteArray& bytes, bool sync, bool replace) const;

    // Flushes the files written so far (before a list of them is written), and the folder
    // itself (its names) at the end.
    void syncWrittenFiles() const;
    void syncFolder() const;

    const QByteArray& path() const { return path_; }

private:
    QByteArray path_;
    std::intptr_t handle_ = -1;
};

}  // namespace tallow

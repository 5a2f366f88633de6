#pragma once
// A folder that files are written into by name, each file either whole or absent: written
// under a temporary name of its own and renamed into place once complete. One implementation
// per system: outputfolder_posix.cpp (through the open folder), outputfolder_win.cpp.

#include <QByteArray>
#include <QString>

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

    // Takes the folder for this program alone until it is closed, so that two extractions into
    // one folder never mix their files. False with errno set; `heldElsewhere` tells that
    // another process holds it.
    bool lock(bool& heldElsewhere);

    // Removes the temporary files (".NAME.part-PID-N") of an extraction that was killed
    // outright. Only while the folder is locked: no other extraction is writing them then.
    void removeLeftoverParts() const;

    // 1 when the folder holds something, 0 when empty, -1 (errno set) when it cannot be read.
    int hasEntries() const;

    // Writes `bytes` to `name` in the folder; on failure the temporary file is removed and
    // lastFailureReason() tells why. `sync` flushes the file to disk before the rename.
    // Without `replace` a file that stands at `name` stays (EEXIST), even one that appeared
    // while this was writing; with it, a file that stands there keeps what it was (owner,
    // group, mode, attributes, links) through the safe replacement, unless a new file would be
    // the same. Safe to call from several threads at once.
    bool writeFile(const QByteArray& name, const QByteArray& bytes, bool sync, bool replace) const;

    // Why the last writeFile() on this thread failed, fit for a message.
    static QString lastFailureReason();

    // Flushes the files written so far (before a list of them is written), and the folder
    // itself (its names) at the end.
    void syncWrittenFiles() const;
    void syncFolder() const;

    const QByteArray& path() const { return path_; }

private:
    QByteArray path_;
    std::intptr_t handle_ = -1;
    std::intptr_t lock_ = -1;       // where the lock is an object of its own
    unsigned newFileMode_ = 0644;   // the mode a file made here gets (0666 less the umask)
};

}  // namespace tallow

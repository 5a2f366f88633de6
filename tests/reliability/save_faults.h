#pragma once
// The faults every database save is put through, and what must hold afterwards: the target
// holds its old bytes or the complete new image, every backup holds the old bytes, no
// temporary file is left, and a failure is reported as one.

#include "fault_support.h"

#include <set>

namespace tallow::reliability {

enum class Fault {
    None,                 // control: the save must work
    SizeBelowOldFile,     // the file-size limit is below even the old file's size
    SizeHalfImage,        // ... stops the new image half way
    SizeOneByteShort,     // ... stops the new image at its last byte
    ReadOnlyFolder,       // unprivileged; the target itself is writable
    ReadOnlyTarget,       // unprivileged; the folder is writable
    TargetIsFolder,
    MissingFolder,
};

struct FaultCase {
    const char* name;
    Fault fault;
    bool targetExists;  // an old file stands at the target
    bool succeeds;
    bool backupMade;    // exactly one backup, holding the old bytes, reported
    const char* reason; // why the save failed, as reported; empty when it succeeds
};

inline void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

inline const std::vector<FaultCase>& saveFaultCases() {
    static const std::vector<FaultCase> cases = {
        {"NoFault", Fault::None, true, true, true, ""},
        {"NoFaultNewFile", Fault::None, false, true, false, ""},
        // The new image is written whole before the backup is made: a write that stops leaves
        // nothing new behind.
        {"SizeLimitBelowTheOldFile", Fault::SizeBelowOldFile, true, false, false, "File too large"},
        {"SizeLimitHalfWay", Fault::SizeHalfImage, true, false, false, "File too large"},
        {"SizeLimitOneByteShort", Fault::SizeOneByteShort, true, false, false, "File too large"},
        {"SizeLimitNewFile", Fault::SizeHalfImage, false, false, false, "File too large"},
        {"ReadOnlyFolder", Fault::ReadOnlyFolder, true, false, false, "Permission denied"},
        {"ReadOnlyFolderNewFile", Fault::ReadOnlyFolder, false, false, false, "Permission denied"},
        // A read-only file is the user's "do not overwrite": it is refused before anything is made.
        {"ReadOnlyTarget", Fault::ReadOnlyTarget, true, false, false, "Permission denied"},
        {"TargetIsAFolder", Fault::TargetIsFolder, true, false, false, "not a regular file"},
        {"FolderDoesNotExist", Fault::MissingFolder, false, false, false, "No such file or directory"},
    };
    return cases;
}

inline constexpr mode_t kOldTargetMode = 0640;  // unusual on purpose: a replaced file keeps it

struct PreparedSave {
    fs::path folder;   // where the target lives (or would)
    fs::path target;
    ChildFaults faults;
    std::set<std::string> before;  // the folder's names before the save
};

// Lays out `work` for the case: an old file (or a folder) at the target, permissions and
// limits. The new image must be much larger than the old file, so the limits fall apart.
inline PreparedSave prepareSave(const FaultCase& c, const fs::path& work, const Bytes& oldBytes,
                                std::size_t newSize) {
    PreparedSave p;
    p.folder = work / "out";
    p.target = p.folder / "target.idx";
    EXPECT_GT(newSize, 4 * oldBytes.size()) << "the fixture's new image is too small for the limits";
    fs::create_directories(work);
    if (c.fault != Fault::MissingFolder) fs::create_directories(p.folder);
    else p.target = p.folder / "deeper" / "target.idx";

    if (c.fault == Fault::TargetIsFolder) {
        fs::create_directories(p.target);
        fixture::writeFileBytes(p.target / "inside", oldBytes);
    } else if (c.targetExists) {
        fixture::writeFileBytes(p.target, oldBytes);
        setMode(p.target, kOldTargetMode);
    }

    switch (c.fault) {
    case Fault::SizeBelowOldFile: p.faults.fileSizeLimit = oldBytes.size() / 2; break;
    case Fault::SizeHalfImage: p.faults.fileSizeLimit = newSize / 2; break;
    case Fault::SizeOneByteShort: p.faults.fileSizeLimit = newSize - 1; break;
    case Fault::ReadOnlyFolder:
        p.faults.unprivileged = true;
        giveToNobody(work);
        if (c.targetExists) setMode(p.target, 0644);
        setMode(p.folder, 0555);
        break;
    case Fault::ReadOnlyTarget:
        p.faults.unprivileged = true;
        giveToNobody(work);
        setMode(p.target, 0444);
        break;
    default: break;
    }
    if (fs::exists(p.folder)) {
        const auto names = listing(p.folder);
        p.before.insert(names.begin(), names.end());
    }
    return p;
}

// Checks everything a save must leave behind. `reportedOk` and `reportedBackup` are what the
// saving code said (its result and the backup path it named, empty for none).
inline void expectSaveOutcome(const FaultCase& c, const PreparedSave& p, const Bytes& oldBytes,
                              const Bytes& newBytes, bool reportedOk, const std::string& reportedBackup) {
    EXPECT_EQ(reportedOk, c.succeeds) << "reported " << (reportedOk ? "success" : "failure") << "; the target holds "
                                      << describe(p.target, oldBytes, newBytes);

    // The target: the complete new image after success, untouched after failure.
    if (c.succeeds) {
        EXPECT_TRUE(bytesIn(p.target) == newBytes) << "target holds " << describe(p.target, oldBytes, newBytes);
        if (c.targetExists) {
            EXPECT_EQ(modeOf(p.target), kOldTargetMode) << "the replaced file lost its permissions";
        }
    } else if (c.fault == Fault::TargetIsFolder) {
        EXPECT_TRUE(fs::is_directory(p.target));
        EXPECT_TRUE(bytesIn(p.target / "inside") == oldBytes) << "the folder's content changed";
    } else if (c.targetExists) {
        EXPECT_TRUE(bytesIn(p.target) == oldBytes) << "target holds " << describe(p.target, oldBytes, newBytes);
        if (c.fault == Fault::ReadOnlyTarget) {
            EXPECT_EQ(modeOf(p.target), 0444u);
        }
    } else {
        EXPECT_FALSE(fs::exists(p.target)) << "a failed save left a file: " << describe(p.target, oldBytes, newBytes);
    }

    // Backups: never partial, exactly one when one is due, and the one reported.
    const std::vector<fs::path> backups = backupsOf(p.target);
    for (const fs::path& b : backups)
        EXPECT_TRUE(bytesIn(b) == oldBytes) << b << " holds " << describe(b, oldBytes, newBytes);
    if (c.backupMade) {
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(reportedBackup, backups.front().string());
    } else {
        EXPECT_TRUE(backups.empty()) << backups.front();
        EXPECT_EQ(reportedBackup, "");
    }

    // Nothing else: no temporary file, and after a failure no new name but the backup.
    EXPECT_EQ(leftoverTemporaries(p.folder), std::vector<std::string>{});
    if (!c.succeeds && fs::exists(p.folder)) {
        for (const std::string& name : listing(p.folder)) {
            const bool isBackup = std::any_of(backups.begin(), backups.end(),
                                              [&](const fs::path& b) { return b.filename() == name; });
            EXPECT_TRUE(p.before.count(name) || isBackup) << "a failed save left " << name;
        }
    }
}

}  // namespace tallow::reliability

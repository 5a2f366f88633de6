// tallowmere-cli repair of a ~130 MB database over a small existing target, killed with
// SIGKILL at several moments of the save. Whatever the moment, the target must read back
// without an issue and hold either its old bytes or the complete new file.
//
// A leftover target.idx.tmp-XXXXXX after SIGKILL is expected: nothing can clean up after a
// SIGKILL. What matters is that the half-written temporary never stands at the target's name.
#include "fault_support.h"

#include "core/reader.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace tallow::reliability {
namespace {

using namespace fixture;
using namespace std::chrono_literals;

class BigInput {
public:
    static BigInput& get() {
        static BigInput big;
        return big;
    }
    fs::path path;
    Bytes bytes;     // the repaired copy of an issue-free file is the same bytes
    Bytes oldTarget;
    Bytes largeOldTarget;  // large enough that copying it to the backup takes a while

private:
    BigInput() {
        path = dir_.path() / "big.idx";
        const RunResult r =
            runWithFaults(clitest::binPath("tallowmere-samplegen"),
                          {path.string(), "--records", "300000", "--payload-bytes", "300"}, {},
                          {"QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        bytes = bytesIn(path);
        oldTarget = FileBuilder()
                        .record(rec(0x2a, 't', "the only copy"))
                        .record(rec(0x2b, 'b', bytesOf({1, 2, 3})).enc())
                        .bytes();
        largeOldTarget = FileBuilder().record(rec(0x2a, 'b', Bytes(64u << 20, 0x5a))).bytes();
    }
    TempDir dir_;
};

enum class Moment { AfterDelay, TemporaryAppears, TemporaryAppearsThenDelay, BackupAppears, TargetChanges };

struct KillPoint {
    const char* name;
    Moment moment;
    std::chrono::milliseconds delay;
    bool largeOldTarget = false;
};

void PrintTo(const KillPoint& k, std::ostream* os) { *os << k.name; }

const KillPoint kKillPoints[] = {
    {"After20ms", Moment::AfterDelay, 20ms},
    {"After100ms", Moment::AfterDelay, 100ms},
    {"After300ms", Moment::AfterDelay, 300ms},
    {"After600ms", Moment::AfterDelay, 600ms},
    {"When the backup appears", Moment::BackupAppears, 0ms, true},
    {"10ms into the backup", Moment::BackupAppears, 10ms, true},
    {"When the temporary file appears", Moment::TemporaryAppears, 0ms},
    {"50ms into the temporary file", Moment::TemporaryAppearsThenDelay, 50ms},
    {"200ms into the temporary file", Moment::TemporaryAppearsThenDelay, 200ms},
    // A save that wrote in place would be caught half-written here.
    {"When the target changes", Moment::TargetChanges, 0ms},
};

pid_t startRepair(const fs::path& input, const fs::path& target) {
    return clitest::startDetached(clitest::binPath("tallowmere-cli"), {"repair", input.string(), target.string()});
}

bool exited(pid_t pid, int& status) { return ::waitpid(pid, &status, WNOHANG) == pid; }

// Waits until `appeared` holds or the process ends; false when it ended first.
template <typename Condition>
bool waitFor(pid_t pid, int& status, bool& reaped, Condition appeared) {
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (appeared()) return true;
        if (exited(pid, status)) {
            reaped = true;
            return false;
        }
        std::this_thread::sleep_for(200us);
    }
    return false;
}

class KillDuringSave : public ::testing::TestWithParam<KillPoint> {};

TEST_P(KillDuringSave, TargetIsOldOrNewAndReadsClean) {
    const KillPoint& point = GetParam();
    const BigInput& big = BigInput::get();
    ASSERT_GT(big.bytes.size(), 100u << 20);
    TempDir dir;
    const fs::path target = dir.path() / "target.idx";
    const Bytes& oldTarget = point.largeOldTarget ? big.largeOldTarget : big.oldTarget;
    writeFileBytes(target, oldTarget);

    const pid_t pid = startRepair(big.path, target);
    ASSERT_GT(pid, 0);
    int status = 0;
    bool reaped = false;
    switch (point.moment) {
    case Moment::AfterDelay: std::this_thread::sleep_for(point.delay); break;
    case Moment::BackupAppears:
        if (waitFor(pid, status, reaped, [&] { return !backupsOf(target).empty(); }))
            std::this_thread::sleep_for(point.delay);
        break;
    case Moment::TargetChanges: {
        struct stat before {};
        ::stat(target.c_str(), &before);
        waitFor(pid, status, reaped, [&] {
            struct stat now {};
            return ::stat(target.c_str(), &now) != 0 || now.st_ino != before.st_ino || now.st_size != before.st_size;
        });
        break;
    }
    case Moment::TemporaryAppears:
    case Moment::TemporaryAppearsThenDelay:
        if (waitFor(pid, status, reaped, [&] { return !leftoverTemporaries(dir.path()).empty(); }))
            std::this_thread::sleep_for(point.delay);
        break;
    }
    if (!reaped) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    // The kill may come after the program finished: then it must have succeeded.
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    const Bytes now = bytesIn(target);
    const bool isOld = now == oldTarget;
    const bool isNew = now.size() == big.bytes.size() &&
                       std::memcmp(now.data(), big.bytes.data(), now.size()) == 0;
    EXPECT_TRUE(isOld || isNew) << "the target holds " << now.size() << " bytes that are neither old nor new";
    const Database back = loadDatabase(target.string());
    EXPECT_TRUE(back.valid) << back.error;
    EXPECT_TRUE(back.issues.empty()) << back.issues.front().text;
    for (const fs::path& backup : backupsOf(target))
        EXPECT_TRUE(bytesIn(backup) == oldTarget) << backup << " is not a whole copy of the old target";
}

INSTANTIATE_TEST_SUITE_P(Repair, KillDuringSave, ::testing::ValuesIn(kKillPoints), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

// --- Interrupting signals: the program removes its temporary file before it ends. ---

struct Interrupt {
    const char* name;
    int signal;
    std::chrono::milliseconds delay;  // after the temporary file appears
};
void PrintTo(const Interrupt& i, std::ostream* os) { *os << i.name; }

const Interrupt kInterrupts[] = {
    {"SIGTERM", SIGTERM, 0ms},
    {"SIGTERMLater", SIGTERM, 100ms},
    {"SIGINT", SIGINT, 30ms},
    {"SIGHUP", SIGHUP, 30ms},
};

class InterruptDuringSave : public ::testing::TestWithParam<Interrupt> {};

TEST_P(InterruptDuringSave, LeavesNoTemporaryFileAndTheTargetOldOrNew) {
    const Interrupt& interrupt = GetParam();
    const BigInput& big = BigInput::get();
    TempDir dir;
    const fs::path target = dir.path() / "target.idx";
    writeFileBytes(target, big.oldTarget);

    const pid_t pid = startRepair(big.path, target);
    ASSERT_GT(pid, 0);
    int status = 0;
    bool reaped = false;
    if (waitFor(pid, status, reaped, [&] { return !leftoverTemporaries(dir.path()).empty(); }))
        std::this_thread::sleep_for(interrupt.delay);
    if (!reaped) {
        ::kill(pid, interrupt.signal);
        ::waitpid(pid, &status, 0);
    }
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), interrupt.signal) << "the program must still end by the signal";
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "finished before the signal, so it succeeded";
    }
    EXPECT_EQ(leftoverTemporaries(dir.path()), std::vector<std::string>{});
    const Bytes now = bytesIn(target);
    const bool isNew = now.size() == big.bytes.size() && std::memcmp(now.data(), big.bytes.data(), now.size()) == 0;
    EXPECT_TRUE(now == big.oldTarget || isNew);
    for (const fs::path& backup : backupsOf(target)) EXPECT_TRUE(bytesIn(backup) == big.oldTarget) << backup;
}

INSTANTIATE_TEST_SUITE_P(Repair, InterruptDuringSave, ::testing::ValuesIn(kInterrupts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallow::reliability

// Every tallowmere-cli command that writes a database, run for real with the write failing
// part-way, the folder or the target read-only, or a folder in the target's place.
#include "save_faults.h"

#include <map>

namespace tallow::reliability {
namespace {

using namespace fixture;

// Inputs shared by every case: the generated sample, a newer-client database and a small
// AOL 4.0 database, plus a small valid file that plays the old target.
class Inputs {
public:
    static Inputs& get() {
        static Inputs inputs;
        return inputs;
    }
    fs::path sample, newer, small;
    Bytes oldTarget;

private:
    Inputs() {
        sample = dir_.path() / "sample.idx";
        newer = dir_.path() / "newer.idx";
        small = dir_.path() / "small.idx";
        const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen"};
        const std::string gen = clitest::binPath("tallowmere-samplegen");
        EXPECT_EQ(runWithFaults(gen, {sample.string()}, {}, env).exitCode, 0);
        EXPECT_EQ(runWithFaults(gen, {newer.string(), "--newer"}, {}, env).exitCode, 0);
        FileBuilder()
            // Three records of some size: the old target the size limits are measured against.
            .record(rec(0x2a, 't', std::string(300, 'o')))
            .record(rec(0x2b, 'p', std::string(300, 'l')))
            .record(rec(0x2c, 'a', std::string(300, 'd')))
            .writeTo(small);
        oldTarget = bytesIn(small);
    }
    TempDir dir_;
};

struct WritingCommand {
    const char* name;
    std::vector<std::string> (*args)(const Inputs& in, const std::string& out);
};

void PrintTo(const WritingCommand& c, std::ostream* os) { *os << c.name; }

const WritingCommand kCommands[] = {
    {"repair", [](const Inputs& in, const std::string& out) {
         return std::vector<std::string>{"repair", in.sample.string(), out};
     }},
    {"export", [](const Inputs& in, const std::string& out) {
         return std::vector<std::string>{"export", in.sample.string(), out, "--first", "5", "--last", "600"};
     }},
    {"merge", [](const Inputs& in, const std::string& out) {
         return std::vector<std::string>{"merge", "-o", out, in.sample.string(), in.newer.string()};
     }},
    {"harvest", [](const Inputs& in, const std::string& out) {
         return std::vector<std::string>{"harvest", in.small.string(), in.newer.string(), out};
     }},
    {"downconvert", [](const Inputs& in, const std::string& out) {
         return std::vector<std::string>{"downconvert", in.newer.string(), out, "--keep-binary"};
     }},
};

// What the command writes when nothing goes wrong, made once per command.
const Bytes& referenceImage(const WritingCommand& command) {
    static std::map<std::string, Bytes> images;
    static TempDir dir;
    auto found = images.find(command.name);
    if (found != images.end()) return found->second;
    const fs::path out = dir.path() / (std::string(command.name) + ".idx");
    const RunResult r = cliWithFaults(command.args(Inputs::get(), out.string()));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return images[command.name] = bytesIn(out);
}

// The text between `marker` and the next `end` character, or empty.
std::string textAfter(const std::string& text, const std::string& marker, char end) {
    const auto at = text.find(marker);
    if (at == std::string::npos) return {};
    const auto start = at + marker.size();
    return text.substr(start, text.find(end, start) - start);
}

// The backup the program named: "backup: PATH" after success, "(backup: PATH)" after failure.
std::string namedBackup(const RunResult& r) {
    const std::string onSuccess = textAfter(r.out, "backup: ", '\n');
    return onSuccess.empty() ? textAfter(r.err, "(backup: ", ')') : onSuccess;
}

class CliSaveFaults : public ::testing::TestWithParam<std::tuple<WritingCommand, FaultCase>> {};

TEST_P(CliSaveFaults, TargetIsOldOrNewAndFailureIsReported) {
    const auto& [command, c] = GetParam();
    const Inputs& in = Inputs::get();
    const Bytes& newImage = referenceImage(command);
    ASSERT_FALSE(newImage.empty());

    TempDir dir;
    const PreparedSave p = prepareSave(c, dir.path() / "work", in.oldTarget, newImage.size());
    const RunResult r = cliWithFaults(command.args(in, p.target.string()), p.faults);
    ASSERT_NE(r.exitCode, kFaultSetupFailed) << "could not set up the fault";
    ASSERT_NE(r.exitCode, -1) << "crashed; stderr: " << r.err;

    const std::string named = namedBackup(r);
    expectSaveOutcome(c, p, in.oldTarget, newImage, r.exitCode == 0, named);

    if (c.succeeds) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_EQ(r.exitCode, 1);
        // "could not write TARGET: REASON", then the backup when one was made.
        const std::string expected = "tallowmere-cli: could not write " + p.target.string() + ": ";
        EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
        const std::string reason = textAfter(r.err.substr(0, r.err.find(" (backup: ")), expected, '\n');
        EXPECT_EQ(reason, c.reason) << r.err;
        if (c.backupMade && !named.empty()) {
            EXPECT_NE(r.err.find(" (backup: " + named + ")\n"), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.out.find("wrote "), std::string::npos) << "a failed save printed success: " << r.out;
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<WritingCommand, FaultCase>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(AllWritingCommands, CliSaveFaults,
                         ::testing::Combine(::testing::ValuesIn(kCommands), ::testing::ValuesIn(saveFaultCases())),
                         caseName);

}  // namespace
}  // namespace tallow::reliability

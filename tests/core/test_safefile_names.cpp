// The file-writing helpers around a save: the search for a backup name when names cannot be
// looked up, moving a finished file into place with and without replacing, and the removal
// of registered files and folders when an interrupting signal ends the program.
#include "core/safefile.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallow {
namespace {

namespace fs = std::filesystem;
using fixture::bytesOf;
using fixture::readFileBytes;
using fixture::TempDir;
using fixture::writeFileBytes;
using namespace std::chrono_literals;

// Runs `body` in a child process that SIGALRM ends after `limit`, and returns what it
// returned; nothing when the child did not finish (a search that never ends, say).
std::optional<std::string> inChild(const std::function<std::string()>& body, unsigned limitSeconds = 20) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::alarm(limitSeconds);
        const std::string out = body();
        if (::write(pipeFds[1], out.data(), out.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// ---- backup names ------------------------------------------------------------------------

// A target whose own path fits the system's path limit while every backup name beside it,
// longer by the time stamp, does not.
std::string targetAtTheEdgeOfThePathLimit(const fs::path& base) {
    constexpr std::size_t kTargetLength = PATH_MAX - 16;  // the stamp adds 20 bytes
    std::string folder = base.string();
    while (kTargetLength - folder.size() - 1 > 200) {
        folder += "/" + std::string(200, 'd');
        fs::create_directory(folder);
    }
    return folder + "/" + std::string(kTargetLength - folder.size() - 1, 't');
}

TEST(BackupName, ASearchWhereNoNameCanBeLookedUpStopsWithTheReason) {
    TempDir tmp;
    const std::string target = targetAtTheEdgeOfThePathLimit(tmp.path());
    ASSERT_LT(target.size(), static_cast<std::size_t>(PATH_MAX));
    writeFileBytes(target, bytesOf("old content"));
    // A second link of the user's: the save writes in place, after a backup it cannot name.
    const std::string other = fs::path(target).parent_path().string() + "/other";
    ASSERT_EQ(::link(target.c_str(), other.c_str()), 0) << std::strerror(errno);

    const std::optional<std::string> error = inChild([&] {
        ReplaceRequest request;
        request.path = target;
        request.backup = true;
        request.produce = [](ByteSink& sink) {
            static const std::uint8_t bytes[] = {'n', 'e', 'w'};
            return sink.put(bytes, sizeof bytes);
        };
        ReplaceResult result;
        return replaceFileSafely(request, result) ? std::string("saved") : result.error;
    });
    ASSERT_TRUE(error.has_value()) << "the search for a backup name did not end";
    EXPECT_EQ(*error, std::strerror(ENAMETOOLONG));
    EXPECT_EQ(readFileBytes(target), bytesOf("old content"));
}

// ---- moving a finished file into place ---------------------------------------------------

TEST(MoveIntoPlace, ReplacesAnExistingNameOnlyWhenAskedTo) {
    struct Case {
        const char* name;
        bool targetExists;
        bool replace;
        bool moved;
    };
    const Case cases[] = {
        {"new name", false, false, true},
        {"new name, replacing allowed", false, true, true},
        {"taken name kept", true, false, false},
        {"taken name replaced", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const std::string from = tmp.file(".part"), to = tmp.file("final");
        writeFileBytes(from, bytesOf("new"));
        if (c.targetExists) writeFileBytes(to, bytesOf("someone else's"));
        errno = 0;
        const bool moved = moveIntoPlace(AT_FDCWD, from, AT_FDCWD, to, c.replace);
        const int err = errno;
        EXPECT_EQ(moved, c.moved);
        if (!c.moved) {
            EXPECT_EQ(err, EEXIST);
        }
        EXPECT_EQ(readFileBytes(to), c.moved ? bytesOf("new") : bytesOf("someone else's"));
        EXPECT_EQ(fs::exists(from), !c.moved);
    }
}

// ---- removal on interrupt ----------------------------------------------------------------

struct InterruptCase {
    const char* name;
    int signal;
};

class RemoveOnInterruptTest : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(RemoveOnInterruptTest, RemovesWhatIsRegisteredAndKeepsWhatWasForgotten) {
    const InterruptCase& c = GetParam();
    TempDir tmp;
    const std::string folder = tmp.file("work"), inside = folder + "/big.part", forgotten = tmp.file("done");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        installSaveInterruptCleanup();
        fs::create_directory(folder);
        // The folder first and the file in it second: the removal must still empty the
        // folder before removing it.
        RemoveOnInterrupt folderCleanup(folder, RemoveOnInterrupt::Kind::Folder);
        writeFileBytes(inside, bytesOf("half written"));
        RemoveOnInterrupt fileCleanup(inside);
        writeFileBytes(forgotten, bytesOf("finished"));
        {
            RemoveOnInterrupt finished(forgotten);
        }
        if (!folderCleanup.remembered() || !fileCleanup.remembered()) ::_exit(3);
        if (::write(ready[1], "r", 1) != 1) ::_exit(4);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    const bool isReady = ::poll(&wait, 1, 20000) == 1;
    ::close(ready[0]);
    ::kill(pid, isReady ? c.signal : SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(isReady) << "the child did not get ready; status " << status;
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal) << "the program still ends by the signal";
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(readFileBytes(forgotten), bytesOf("finished"));
}

const InterruptCase kInterrupts[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
INSTANTIATE_TEST_SUITE_P(Signals, RemoveOnInterruptTest, ::testing::ValuesIn(kInterrupts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallow

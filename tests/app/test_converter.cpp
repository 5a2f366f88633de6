// Finding the picture converter and running it, with the stand-in converter as the child.
#include "tests/support/scoped_env.h"
#include "app/headless/converter.h"

#include "tests/support/fixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <QThread>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace tallow {
namespace {

using fixture::TempDir;

const QString kStandIn = QStringLiteral(TALLOW_BIN_DIR "/limnconv-standin");

using tallow::testing::ScopedEnv;

// Without a relative part this is the temporary folder itself.
QString qpath(const TempDir& dir, const std::string& relative = {}) {
    return QString::fromStdString(relative.empty() ? dir.path().string() : dir.file(relative));
}

// Makes an empty file and any missing parent folders. A failed assertion here leaves only this
// helper, so the calling test runs on, already marked as failed.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

QByteArray rgbArt(int width, int height, const std::vector<QRgb>& pixels) {
    QByteArray art("JGRGB");
    for (int v : {width, height}) {
        art.append(static_cast<char>(v & 0xFF));
        art.append(static_cast<char>(v >> 8));
    }
    for (QRgb p : pixels) {
        art.append(static_cast<char>(qRed(p)));
        art.append(static_cast<char>(qGreen(p)));
        art.append(static_cast<char>(qBlue(p)));
    }
    return art;
}

// Whether a process is gone (or only waits to be reaped), waiting up to ten seconds for it.
bool processEnds(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        // Signal 0 delivers nothing and only asks whether the process can be signalled.
        if (::kill(pid, 0) != 0) return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            // The program name stands in parentheses and may itself hold a ")", so the last one is
            // taken. The state letter follows after one space, as in "123 (name) Z", where Z is a
            // process that has ended but was not yet reaped.
            const qsizetype close = line.lastIndexOf(')');
            if (close >= 0 && line.mid(close + 2, 1) == "Z") return true;
        }
        QThread::msleep(10);
    }
    return false;
}

// A trace that cannot be opened gives an empty list, so callers check the line count before they
// index into it.
QStringList traceLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The process id on the stand-in's trace line "`key` PID", or 0 while there is none. Only
// whole lines count: the trace may be read while the stand-in writes it.
pid_t tracedPid(const QString& path, const QString& key) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    QByteArray text = f.readAll();
    // Drops a last line still being written, which could hold only the first digits of a process
    // id. With no line break at all, lastIndexOf gives -1 and the text becomes empty.
    text.truncate(text.lastIndexOf('\n') + 1);
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The space after the key keeps a longer word with the same beginning from matching. A
        // value that is no number reads as 0, the same as no line.
        if (line.startsWith(key + QLatin1Char(' '))) return static_cast<pid_t>(line.mid(key.size() + 1).toLongLong());
    }
    return 0;
}

// --- the search ---------------------------------------------------------------------------

struct SearchCase {
    // Also becomes the end of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::vector<std::string> files;  // relative to the root; the program lives in root/a/b/bin
    std::string expected;            // relative to the root, or empty for none
};

class FindConverterTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FindConverterTest, ReturnsTheFirstExistingCandidateCleaned) {
    // A converter named in the developer's environment would win over the tree built here.
    ScopedEnv env("AOLDB_LIMNCONV", std::nullopt);
    TempDir root;
    for (const auto& f : GetParam().files) touch(qpath(root, f));
    const QString exeDir = qpath(root, "a/b/bin");
    // Some cases put no file below the program's folder, so it is made here to exist in every
    // case.
    QDir().mkpath(exeDir);

    const QString found = findConverter(exeDir, qpath(root, "fixed"));
    // The expected path is cleaned, so a converter found in the parent folder must come back as
    // a/b/limnconv, without a ".." in it.
    if (GetParam().expected.empty()) EXPECT_EQ(found, QString());
    else EXPECT_EQ(found, QDir::cleanPath(qpath(root, GetParam().expected)));
}

// With the program in a/b/bin, the folders searched are a/b/bin, a/b and a, each with its Limnkit
// subfolder, and then the fixed folder. The last case puts a converter in the root, one level
// above a, where it must not be found.
INSTANTIATE_TEST_SUITE_P(
    SearchOrder, FindConverterTest,
    ::testing::Values(
        SearchCase{"Nothing", {"a/b/bin/other.exe", "a/b/bin/Limnkit/readme"}, ""},
        SearchCase{"BesideTheProgram", {"a/b/bin/limnconv"}, "a/b/bin/limnconv"},
        SearchCase{"ExeNameBeforePlainName", {"a/b/bin/limnconv", "a/b/bin/limnconv.exe"}, "a/b/bin/limnconv.exe"},
        SearchCase{"ProgramFolderBeforeLimnkitFolder",
                   {"a/b/bin/limnconv", "a/b/bin/Limnkit/limnconv.exe"}, "a/b/bin/limnconv"},
        SearchCase{"LimnkitSubfolderNameInProgramFolder",
                   {"a/b/bin/Limnkit/limnconv", "a/b/bin/Limnkit/limnconv.exe"}, "a/b/bin/Limnkit/limnconv.exe"},
        SearchCase{"PlainNameInLimnkitFolder", {"a/b/bin/Limnkit/limnconv"}, "a/b/bin/Limnkit/limnconv"},
        SearchCase{"ParentFolderCleaned", {"a/b/limnconv"}, "a/b/limnconv"},
        SearchCase{"ParentBeforeGrandparent", {"a/limnconv.exe", "a/b/Limnkit/limnconv.exe"},
                   "a/b/Limnkit/limnconv.exe"},
        SearchCase{"Grandparent", {"a/Limnkit/limnconv.exe"}, "a/Limnkit/limnconv.exe"},
        SearchCase{"GrandparentBeforeFixedFolder", {"a/limnconv", "fixed/limnconv.exe"}, "a/limnconv"},
        SearchCase{"FixedFolderLast", {"fixed/limnconv"}, "fixed/limnconv"},
        SearchCase{"NotAboveTheGrandparent", {"limnconv.exe"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The doubled slash and the "./" must survive: a path from the environment is not cleaned, unlike
// one that was searched for. The converter in bin shows that the environment comes first.
TEST(FindConverterEnv, ExistingPathIsReturnedUnchanged) {
    TempDir root;
    touch(qpath(root, "tools/conv"));
    touch(qpath(root, "bin/limnconv"));
    const QString raw = qpath(root) + QStringLiteral("//tools/./conv");
    ScopedEnv env("AOLDB_LIMNCONV", raw.toLocal8Bit());
    EXPECT_EQ(findConverter(qpath(root, "bin"), qpath(root, "fixed")), raw);
}

TEST(FindConverterEnv, MissingOrEmptyPathFallsBackToTheSearch) {
    TempDir root;
    touch(qpath(root, "bin/limnconv"));
    // Neither value names an existing file, so both must lead to the converter beside the program.
    for (const QByteArray& value : {QByteArray(qpath(root, "nowhere/limnconv").toLocal8Bit()), QByteArray()}) {
        ScopedEnv env("AOLDB_LIMNCONV", value);
        EXPECT_EQ(findConverter(qpath(root, "bin"), qpath(root, "fixed")), qpath(root, "bin/limnconv"))
            << value.toStdString();
    }
}

TEST(FindConverterEnv, NotCachedBetweenCalls) {
    ScopedEnv env("AOLDB_LIMNCONV", std::nullopt);
    TempDir root;
    const QString bin = qpath(root, "bin");
    QDir().mkpath(bin);
    EXPECT_EQ(findConverter(bin, qpath(root, "fixed")), QString());
    // The same call is made before and after the file appears; a remembered first answer would
    // still be empty.
    touch(bin + QStringLiteral("/limnconv"));
    EXPECT_EQ(findConverter(bin, qpath(root, "fixed")), bin + QStringLiteral("/limnconv"));
}

// --- running ------------------------------------------------------------------------------

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(kStandIn).isExecutable()) << "build limnconv-standin first";
        runner.exeDir = qpath(empty);
        runner.fixedDir = qpath(empty);
    }
    TempDir empty;
    // Members are destroyed in reverse order, so the runner goes before the variable is restored
    // and the empty folder is removed.
    ScopedEnv env{"AOLDB_LIMNCONV", kStandIn.toLocal8Bit()};
    ConverterRunner runner;
};

TEST_F(RunnerTest, ConvertsAndReportsTheOutputFile) {
    // One red and one blue pixel, so swapped colour channels or a reversed row would show in the
    // checks below.
    const QByteArray art = rgbArt(2, 1, {qRgb(255, 0, 0), qRgb(0, 0, 255)});
    QString out;
    ASSERT_TRUE(runner.run(art, out)) << runner.lastError().toStdString();
    EXPECT_EQ(QFileInfo(out).fileName(), QStringLiteral("rec.png"));
    EXPECT_EQ(runner.lastError(), QString());

    // The input is written beside the output and must hold exactly the bytes passed to run.
    QFile input(QFileInfo(out).absolutePath() + QStringLiteral("/rec.art"));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(input.readAll(), art);

    const QImage image(out);
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 255));
}

struct FailureCase {
    const char* name;
    QByteArray input;
    QString error;
};

// The parameter comes in through WithParamInterface because RunnerTest already brings the test
// base class; TestWithParam would add it a second time.
class RunnerFailureTest : public RunnerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RunnerFailureTest, FailsWithTheTrimmedErrorOutput) {
    QString out;
    EXPECT_FALSE(runner.run(GetParam().input, out));
    EXPECT_EQ(runner.lastError(), GetParam().error);
}

// The first case has spaces and line breaks around its message, and only "bad art header" may
// remain. Several others expect an empty text, so callers must judge success by what run returns
// and not by whether lastError is empty.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunnerFailureTest,
    ::testing::Values(FailureCase{"ExitCodeOne", QByteArray("JGFAIL:  \n bad art header \n\n"), "bad art header"},
                      FailureCase{"ExitCodeOneSilent", QByteArray("JGFAIL:"), ""},
                      FailureCase{"UnknownInput", QByteArray("something else"), "not a stand-in picture"},
                      FailureCase{"EmptyOutputFile", QByteArray("JGEMPTY"), ""},
                      FailureCase{"NoOutputFile", QByteArray("JGNOTHING"), ""},
                      FailureCase{"KilledBySignalAfterWriting", QByteArray("JGCRASH"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunnerTest, OutputOfAnEarlierRunIsNotTakenForANewOne) {
    QString out;
    ASSERT_TRUE(runner.run(rgbArt(1, 1, {qRgb(1, 2, 3)}), out));
    // Runs of one runner share the output path, so a picture left by the first run would look like
    // the result of the second.
    EXPECT_FALSE(runner.run("JGNOTHING", out));
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(RunnerTest, ErrorTextOfAnEarlierRunIsCleared) {
    QString out;
    EXPECT_FALSE(runner.run("JGFAIL:first", out));
    EXPECT_EQ(runner.lastError(), QStringLiteral("first"));
    // This failure brings no text of its own, so "first" would still be there if run did not clear
    // it.
    EXPECT_FALSE(runner.run("JGEMPTY", out));
    EXPECT_EQ(runner.lastError(), QString());
}

TEST_F(RunnerTest, HangingConverterIsKilledWithoutErrorText) {
    TempDir traceDir;
    const QString trace = qpath(traceDir, "trace");
    ScopedEnv traceEnv("LIMNCONV_STANDIN_TRACE", trace.toLocal8Bit());
    // Long enough for a loaded machine to start the converter, which then writes its pid.
    runner.timeLimitMs = 3000;
    QString out;
    EXPECT_FALSE(runner.run("JGHANG", out));
    EXPECT_EQ(runner.lastError(), QString());

    const QStringList lines = traceLines(trace);
    // An empty trace means that the converter did not start in time, which would make the checks
    // on its process id meaningless.
    ASSERT_FALSE(lines.isEmpty());
    ASSERT_TRUE(lines.first().startsWith(QStringLiteral("pid ")));
    const pid_t pid = static_cast<pid_t>(lines.first().mid(4).toLongLong());
    ASSERT_GT(pid, 0);
    // Checked at once, without processEnds: an ended but unreaped process still answers signal 0,
    // so this also shows that run reaped the converter before it returned.
    EXPECT_EQ(::kill(pid, 0), -1) << "the converter is still running";

    // The runner is still usable afterwards.
    runner.timeLimitMs = kConverterTimeLimitMs;
    EXPECT_TRUE(runner.run(rgbArt(1, 1, {qRgb(9, 9, 9)}), out));
}

TEST_F(RunnerTest, PassesInputAndOutputAsTwoArgumentsFromTheConvertersFolder) {
    TempDir home;
    // A shell would split or expand the space, the semicolon and the "$(x)". The test passes only
    // if the path reaches the system untouched.
    const QString folder = qpath(home, "Program Files; $(x)/Limnkit");
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/limnconv");
    // QFile::copy carries the permissions over, so the copy can be executed too.
    ASSERT_TRUE(QFile::copy(kStandIn, copy));
    ScopedEnv noEnv("AOLDB_LIMNCONV", std::nullopt);
    runner.exeDir = QFileInfo(folder).absolutePath();  // found as Limnkit/limnconv beside the program
    TempDir traceDir;
    const QString trace = qpath(traceDir, "trace");
    ScopedEnv traceEnv("LIMNCONV_STANDIN_TRACE", trace.toLocal8Bit());

    QString out;
    ASSERT_TRUE(runner.run(rgbArt(1, 1, {qRgb(0, 0, 0)}), out));
    const QStringList lines = traceLines(trace);
    // The five lines are the process id, the working folder, the argument count and the two
    // arguments.
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('|')).toStdString();
    // The canonical path is compared because the temporary folder may be reached through a
    // symbolic link, while the process sees the resolved folder.
    EXPECT_EQ(lines[1], QStringLiteral("cwd ") + QFileInfo(folder).canonicalFilePath());
    EXPECT_EQ(lines[2], QStringLiteral("argc 2"));
    EXPECT_EQ(lines[3], QStringLiteral("arg ") + QFileInfo(out).absolutePath() + QStringLiteral("/rec.art"));
    EXPECT_EQ(lines[4], QStringLiteral("arg ") + out);
}

TEST_F(RunnerTest, RelativeConverterPathIsStartedAsFound) {
    TempDir home;
    QDir().mkpath(qpath(home, "sub"));
    ASSERT_TRUE(QFile::copy(kStandIn, qpath(home, "sub/limnconv")));
    const QString oldCwd = QDir::currentPath();
    // The converter runs from its own folder, so a relative path has to be resolved before that
    // change; from inside sub, "sub/limnconv" would point to sub/sub/limnconv.
    ASSERT_TRUE(QDir::setCurrent(qpath(home)));
    {
        ScopedEnv rel("AOLDB_LIMNCONV", "sub/limnconv");
        QString out;
        // EXPECT rather than ASSERT, so that a failure still reaches the line that restores the
        // working directory.
        EXPECT_TRUE(runner.run(rgbArt(1, 1, {qRgb(0, 0, 0)}), out)) << runner.lastError().toStdString();
    }
    QDir::setCurrent(oldCwd);
}

TEST_F(RunnerTest, NoConverterMeansNoRun) {
    ScopedEnv noEnv("AOLDB_LIMNCONV", std::nullopt);
    QString out;
    // Having no converter is not reported as an error: run returns false and the text stays empty,
    // so locate is the way to tell this case apart.
    EXPECT_EQ(runner.locate(), QString());
    EXPECT_FALSE(runner.run(rgbArt(1, 1, {qRgb(0, 0, 0)}), out));
    EXPECT_EQ(runner.lastError(), QString());
}

TEST_F(RunnerTest, OneFolderPerRunnerRemovedWithIt) {
    QString first, second;
    {
        // A runner of its own in an inner block, so that its end, and the removal of its folder,
        // can be observed while the test goes on.
        ConverterRunner own;
        own.exeDir = runner.exeDir;
        own.fixedDir = runner.fixedDir;
        ASSERT_TRUE(own.run(rgbArt(1, 1, {qRgb(0, 0, 0)}), first));
        ASSERT_TRUE(own.run(rgbArt(2, 2, {0, 0, 0, 0}), second));
        // The second picture replaces the first under the same name; a caller that needs the
        // earlier one must load or copy it before the next run.
        EXPECT_EQ(first, second);
        EXPECT_TRUE(QFileInfo::exists(first));
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(first).absolutePath()));
}

TEST_F(RunnerTest, FailureToMakeTheFolderIsRemembered) {
    TempDir home;
    const QString notAFolder = qpath(home, "plain-file");
    touch(notAFolder);
    QString out;
    {
        // TMPDIR names a plain file, so no folder can be created below it.
        ScopedEnv tmp("TMPDIR", notAFolder.toLocal8Bit());
        EXPECT_FALSE(runner.run(rgbArt(1, 1, {qRgb(0, 0, 0)}), out));
    }
    // TMPDIR is restored by now and a folder could be made, yet the same runner must still fail:
    // it does not try again.
    EXPECT_FALSE(runner.run(rgbArt(1, 1, {qRgb(0, 0, 0)}), out));
}

// What a converter starts ends with it: the whole process group goes when the conversion is
// ended. A time-out and a cancel end it the same way, so the cancel, given once the child is
// known, stands in for the time-out without racing a short time limit.
TEST_F(RunnerTest, EndingTheConversionEndsTheConvertersChildrenToo) {
    TempDir traceDir;
    const QString trace = qpath(traceDir, "trace");
    ScopedEnv traceEnv("LIMNCONV_STANDIN_TRACE", trace.toLocal8Bit());
    pid_t child = 0;
    QString out;
    // While it waits, run keeps asking this function, and an answer of true ends the conversion.
    // It stays false until the trace holds the complete line with the child's process id.
    EXPECT_FALSE(runner.run("JGSPAWN", out, [&] {
        child = tracedPid(trace, QStringLiteral("child"));
        return child > 0;
    }));

    const pid_t converter = tracedPid(trace, QStringLiteral("pid"));
    ASSERT_GT(converter, 0);
    ASSERT_GT(child, 0) << "the stand-in did not start its child within the time limit";
    EXPECT_TRUE(processEnds(converter));
    // The child belongs to the converter and not to this process, so its end may come a little
    // after run returns; processEnds allows for that.
    EXPECT_TRUE(processEnds(child)) << "the converter's child outlived it";
}

// A caller that moves on ends the conversion without waiting for the time limit: once the
// caller has answered true, the conversion is over and the caller is not asked again.
TEST_F(RunnerTest, CancellingEndsTheConverterAtOnce) {
    TempDir traceDir;
    const QString trace = qpath(traceDir, "trace");
    ScopedEnv traceEnv("LIMNCONV_STANDIN_TRACE", trace.toLocal8Bit());
    pid_t converter = 0;
    int askedAfterCancel = 0;
    auto cancelled = [&] {
        // The first calls find no process id and answer false. The call that finds one answers
        // true, and any call after that is counted as one too many.
        if (converter > 0) {
            // A cancel that goes unheeded: end the converter here, so the test fails on the
            // count below instead of sitting out the time limit.
            if (++askedAfterCancel == 3) ::kill(converter, SIGKILL);
            return true;
        }
        converter = tracedPid(trace, QStringLiteral("pid"));
        return converter > 0;
    };
    QString out;
    EXPECT_FALSE(runner.run("JGHANG", out, cancelled));
    // Still 0 means that the function never answered true, so the conversion ended in some other
    // way and the count below proves nothing.
    ASSERT_GT(converter, 0) << "the converter never wrote its process id";
    EXPECT_EQ(askedAfterCancel, 0) << "the conversion went on after the cancel";
    EXPECT_TRUE(processEnds(converter));
    EXPECT_EQ(runner.lastError(), QString());
}

TEST_F(RunnerTest, ConverterThatCannotStartSaysWhy) {
    TempDir home;
    const QString notRunnable = qpath(home, "limnconv");
    touch(notRunnable);  // exists, but is no program
    ScopedEnv env("AOLDB_LIMNCONV", notRunnable.toLocal8Bit());
    QString out;
    EXPECT_FALSE(runner.run(rgbArt(1, 1, {qRgb(0, 0, 0)}), out));
    // The reason after the colon is left out of the comparison, so only the fixed beginning and
    // the converter's path are pinned.
    EXPECT_TRUE(runner.lastError().startsWith(QStringLiteral("cannot start ") + notRunnable + QStringLiteral(": ")))
        << runner.lastError().toStdString();
}

// Only the first lines of a long error output are kept, and the cut is marked.
TEST_F(RunnerTest, LongErrorOutputIsCutToItsFirstLines) {
    QString out;
    EXPECT_FALSE(runner.run("JGNOISE", out));
    const QStringList lines = runner.lastError().split(QLatin1Char('\n'));
    // The kept lines plus one for the mark. The check on "error 8" below also ties kErrorLines to
    // 8, so changing that constant means changing this test.
    ASSERT_EQ(lines.size(), ConverterRunner::kErrorLines + 1);
    EXPECT_EQ(lines.first(), QStringLiteral("error 1: bad stripe"));
    EXPECT_EQ(lines.at(ConverterRunner::kErrorLines - 1), QStringLiteral("error 8: bad stripe"));
    EXPECT_EQ(lines.last(), QStringLiteral("..."));
}

}  // namespace
}  // namespace tallow

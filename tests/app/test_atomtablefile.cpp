// Where the atom-name file is looked for at start-up, and in which order.
#include "app/headless/atomtablefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tallow {
namespace {

// The places, as laid out in a temporary tree: the program in app/bin, the working
// directory in work/, one file named by the environment, and the installed shared-data folder.
enum Place { Env, ExeData, ExeDir, ExeParentData, WorkData, InstalledShare };

struct SearchCase {
    const char* label;
    std::vector<Place> files;            // places holding a file
    std::vector<Place> folders;          // places holding a folder of that name
    bool envSet;                         // AOLDB_ATOMS set (to the Env place, present or not)
    std::optional<Place> found;          // the place returned, or none
};

// Each test gets its own temporary tree and starts in its work folder with AOLDB_ATOMS unset, so
// the developer's own files and environment cannot change which place is found.
class AtomTableSearchTest : public ::testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        QDir(root_.path()).mkpath(QStringLiteral("app/bin"));
        QDir(root_.path()).mkpath(QStringLiteral("work"));
        savedCwd_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(root_.filePath(QStringLiteral("work"))));
        savedEnv_ = qgetenv("AOLDB_ATOMS");
        // The saved value is empty both for an unset variable and for one set to nothing; this
        // flag lets TearDown restore the right one of the two.
        hadEnv_ = qEnvironmentVariableIsSet("AOLDB_ATOMS");
        qunsetenv("AOLDB_ATOMS");
    }
    void TearDown() override {
        // The working directory belongs to the whole process, and root_ deletes its tree when the
        // fixture is destroyed, so the tree is left first.
        QDir::setCurrent(savedCwd_);
        if (hadEnv_) qputenv("AOLDB_ATOMS", savedEnv_);
        else qunsetenv("AOLDB_ATOMS");
    }

    QString exeDir() const { return root_.filePath(QStringLiteral("app/bin")); }

    // The path as the search writes it for that place.
    QString pathOf(Place place) const {
        switch (place) {
        case Env: return root_.filePath(QStringLiteral("elsewhere/names.tsv"));
        case ExeData: return exeDir() + QStringLiteral("/data/atoms-verified.tsv");
        case ExeDir: return exeDir() + QStringLiteral("/atoms-verified.tsv");
        // The ".." stays in the expected path: the search gives back the path as it built it, not
        // a cleaned one.
        case ExeParentData: return exeDir() + QStringLiteral("/../data/atoms-verified.tsv");
        // Relative on purpose: it resolves against the work folder that SetUp made current, and
        // the tests compare the text of the path.
        case WorkData: return QStringLiteral("data/atoms-verified.tsv");
        case InstalledShare: return exeDir() + QStringLiteral("/../share/tallowmere/atoms-verified.tsv");
        }
        return {};
    }

    void makeFile(Place place, const QByteArray& content = "name\tnumber\nUNI_x\t1\n") const {
        const QString path = pathOf(place);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The folder takes the very name the search expects of the file.
    void makeFolder(Place place) const { ASSERT_TRUE(QDir().mkpath(pathOf(place))); }

    QTemporaryDir root_;
    QString savedCwd_;
    QByteArray savedEnv_;
    bool hadEnv_ = false;
};

TEST_P(AtomTableSearchTest, ReturnsTheFirstPlaceWhereAnythingExists) {
    const SearchCase& c = GetParam();
    for (Place p : c.files) makeFile(p);
    for (Place p : c.folders) makeFolder(p);
    // The variable is set even when no file was made at Env, which is how the cases with a missing
    // environment path arise.
    if (c.envSet) qputenv("AOLDB_ATOMS", pathOf(Env).toUtf8());
    // A case without a place expects an empty string.
    EXPECT_EQ(findAtomTableFile(exeDir()), c.found ? pathOf(*c.found) : QString());
}

// Each case fills a place and some later ones, so a swap in the order shows. In
// "folderEndsTheSearch" ExeData is a folder and ExeDir a real file, yet ExeData is expected:
// existing is enough to stop the search, whatever is there.
INSTANTIATE_TEST_SUITE_P(
    Order, AtomTableSearchTest,
    ::testing::Values(
        SearchCase{"nothingAnywhere", {}, {}, false, std::nullopt},
        SearchCase{"environmentFirst", {Env, ExeData, ExeDir, ExeParentData, WorkData}, {}, true, Env},
        SearchCase{"environmentIgnoredWhenUnset", {Env, WorkData}, {}, false, WorkData},
        SearchCase{"environmentPathMissing", {ExeData, WorkData}, {}, true, ExeData},
        SearchCase{"environmentMissingNothingElse", {}, {}, true, std::nullopt},
        SearchCase{"exeDataBeforeExeDir", {ExeData, ExeDir, ExeParentData, WorkData}, {}, false, ExeData},
        SearchCase{"exeDirBeforeParentData", {ExeDir, ExeParentData, WorkData}, {}, false, ExeDir},
        SearchCase{"parentDataBeforeWorkingDir", {ExeParentData, WorkData}, {}, false, ExeParentData},
        SearchCase{"workingDirBeforeInstalledShare", {WorkData, InstalledShare}, {}, false, WorkData},
        SearchCase{"installedShareLast", {InstalledShare}, {}, false, InstalledShare},
        SearchCase{"folderEndsTheSearch", {ExeDir, WorkData}, {ExeData}, false, ExeData},
        SearchCase{"folderInTheEnvironmentEndsTheSearch", {ExeData}, {Env}, true, Env}),
    [](const auto& info) { return std::string(info.param.label); });

// The search does not look into the file, so the empty one is returned. Loading it then fails, and
// the valid table in the work folder is not tried instead.
TEST_F(AtomTableSearchTest, AnEmptyFileBesideTheProgramHidesAValidOneBelowTheWorkingDir) {
    makeFile(ExeDir, QByteArray());
    makeFile(WorkData);
    const QString found = findAtomTableFile(exeDir());
    ASSERT_EQ(found, pathOf(ExeDir));
    AtomTable table;
    EXPECT_FALSE(table.loadFile(found.toStdString()));
    EXPECT_FALSE(table.isLoaded());
}

TEST_F(AtomTableSearchTest, TheFoundFileLoadsThroughItsPath) {
    // The first line is a header and gives no name. The third column comes back as a comment
    // behind the name.
    makeFile(ExeParentData, "h\nCM_tool_open\t1\tmanual\n");
    AtomTable table;
    ASSERT_TRUE(table.loadFile(findAtomTableFile(exeDir()).toStdString()));
    EXPECT_EQ(table.atomName("CM", 1), "CM_tool_open/*manual*/");
}

TEST_F(AtomTableSearchTest, LoadingFollowsTheEnvironmentFromTheRunningProgram) {
    makeFile(Env, "h\nDE_data_get\t1\n");
    qputenv("AOLDB_ATOMS", pathOf(Env).toUtf8());
    AtomTable table;
    // No program folder is passed here, so the environment variable is what leads the search to
    // the test's file.
    EXPECT_TRUE(loadAtomTableFile(table));
    EXPECT_EQ(table.atomName("DE", 1), "DE_data_get");

    makeFolder(WorkData);
    // The variable now names work/data, a folder that makeFolder created on its way down. It is
    // found because it exists, but it cannot be loaded, and the table must stay unloaded.
    qputenv("AOLDB_ATOMS", root_.filePath(QStringLiteral("work/data")).toUtf8());
    AtomTable fromFolder;
    EXPECT_FALSE(loadAtomTableFile(fromFolder));
    EXPECT_FALSE(fromFolder.isLoaded());
}

}  // namespace
}  // namespace tallow

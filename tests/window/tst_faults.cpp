// The window's four ways of writing a database (Save, Save As, Export records to .idx, Save As
// AOL 4.0) with the write failing part-way, a read-only folder or target, a folder in the
// target's place or no folder at all. Afterwards the target holds its old bytes or the whole
// new image, every backup holds the old bytes, no temporary file is left, and a failure shows
// the critical box and leaves the document as it was.
//
// The faults are set inside this process around the one command: a lowered soft file-size
// limit with SIGXFSZ ignored, and an unprivileged file-system identity (setfsuid) for this
// thread only, since the tests run as root, which ignores permissions.

#include "core/reader.h"
#include "core/writer.h"
#include "support_fakeprompter.h"
#include "support_window.h"
#include "transform/harvest.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <optional>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr mode_t kOldMode = 0640;

const QString kKeepEverything = QStringLiteral("Keep everything \u2014 carry binary through unchanged (lossless)");

enum Command { Save, SaveAs, ExportRange, SaveAs40 };
enum Fault { NoFault, SizeBelowOldFile, SizeHalfImage, ReadOnlyFolder, ReadOnlyTarget, TargetIsFolder, MissingFolder };

// Sets the faults for the lifetime of the object, on this thread (identity) and process (limit).
class FaultScope {
public:
    FaultScope(std::optional<rlim_t> sizeLimit, bool unprivileged) {
        if (sizeLimit) {
            ::getrlimit(RLIMIT_FSIZE, &saved_);
            previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
            const rlimit lowered{*sizeLimit, saved_.rlim_max};
            limited_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
        }
        if (unprivileged) {
            ::setfsgid(kNogroup);
            ::setfsuid(kNobody);
            unprivileged_ = true;
        }
    }
    ~FaultScope() {
        if (unprivileged_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
            ::signal(SIGXFSZ, previousHandler_);
        }
    }
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;
    // True when the identity really is nobody's now (setfsuid(-1) reports without changing).
    static bool actsAsNobody() { return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == kNobody; }

private:
    rlimit saved_{};
    sighandler_t previousHandler_ = SIG_DFL;
    bool limited_ = false;
    bool unprivileged_ = false;
};

Bytes bytesOfFile(const fs::path& path) { return readFileBytes(path); }

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

void giveToNobody(const fs::path& root) {
    QCOMPARE(::chown(root.c_str(), kNobody, kNogroup), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        QCOMPARE(::lchown(entry.path().c_str(), kNobody, kNogroup), 0);
}

QStringList namesIn(const fs::path& dir) {
    QStringList names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) names << QString::fromStdString(entry.path().filename());
    names.sort();
    return names;
}

QStringList backupsOf(const fs::path& target) {
    const QString prefix = QString::fromStdString(target.filename()) + ".";
    QStringList found;
    for (const QString& name : namesIn(target.parent_path()))
        if (name.startsWith(prefix) && name.contains(".bak")) found << name;
    return found;
}

QStringList temporariesIn(const fs::path& dir) {
    QStringList found;
    for (const QString& name : namesIn(dir))
        if (name.contains(".tmp-") || name.endsWith(".tmp")) found << name;
    return found;
}

// A document with a large binary record, so that the new images are much larger than the
// small old target.
FileBuilder documentFile() {
    return FileBuilder()
        .record(rec(0x2a, 't', "hello"))
        .record(rec(0x2b, 'b', Bytes(200000, 0x42)))
        .record(rec(0x2c, 'a', bytesOf({0x00, 0x4D, 0x00})));
}

Bytes smallOldFile() { return FileBuilder().record(rec(7, 't', std::string(60, 'o'))).bytes(); }

}  // namespace

class FaultsTest : public ScriptedWindowTest {
    Q_OBJECT

private:

    // The bytes the command writes when nothing goes wrong.
    Bytes expectedImage(Command command) {
        const Database& db = w().database();
        if (command == ExportRange) {
            Database range;
            range.header = db.header;
            range.valid = true;
            for (const Record& r : db.records) addRecord(range, r);
            return serializeDatabase(range);
        }
        if (command == SaveAs40) {
            HarvestReport report;
            report.sampleLimit = 20;
            return serializeDatabase(harvestTo40(db, HarvestOptions{HarvestMode::ContentHarvest, true}, report));
        }
        return serializeDatabase(db);
    }

    // Runs the command through its menu action with the target chosen in its dialogs.
    void runCommand(Command command, const QString& target) {
        switch (command) {
        case Save: trigger(&w(), "&Save"); break;
        case SaveAs:
            prompter_->path("saveFileName", target);
            trigger(&w(), "Save &As...");
            break;
        case ExportRange:
            prompter_->integer(0).integer(static_cast<int>(w().database().records.size()) - 1);
            prompter_->path("saveFileName", target);
            trigger(&w(), "Export re&cords to .idx...");
            break;
        case SaveAs40:
            prompter_->input("item", kKeepEverything);
            prompter_->path("saveFileName", target);
            trigger(&w(), "Save As AOL &4.0 (down-convert)...");
            break;
        }
    }

    static QString failureTitle(Command command) {
        switch (command) {
        case ExportRange: return QStringLiteral("Export records");
        case SaveAs40: return QStringLiteral("Save As AOL 4.0");
        default: return QStringLiteral("Save failed");
        }
    }

private slots:
    void init() {
        setUpWindow();
        prompter_->acceptMessages();
    }
    void cleanup() { tearDownWindow(); }

    void writeUnderFault_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("backupMade");
        const struct {
            const char* name;
            Fault fault;
            bool targetExists, succeeds, backupMade;
        } faults[] = {
            {"no fault", NoFault, true, true, true},
            {"no fault, new file", NoFault, false, true, false},
            // The new image is written whole before the backup is made: a write that stops
            // leaves nothing new behind.
            {"size limit below the old file", SizeBelowOldFile, true, false, false},
            {"size limit half way", SizeHalfImage, true, false, false},
            {"size limit, new file", SizeHalfImage, false, false, false},
            {"read-only folder", ReadOnlyFolder, true, false, false},
            {"read-only folder, new file", ReadOnlyFolder, false, false, false},
            // A read-only file is refused before anything is made.
            {"read-only target", ReadOnlyTarget, true, false, false},
            {"target is a folder", TargetIsFolder, true, false, false},
            {"folder does not exist", MissingFolder, false, false, false},
        };
        const struct {
            const char* name;
            Command command;
        } commands[] = {{"Save", Save}, {"Save As", SaveAs}, {"Export records", ExportRange}, {"Save As 4.0", SaveAs40}};
        for (const auto& c : commands) {
            for (const auto& f : faults) {
                // Save writes over the open file itself, which always exists beforehand.
                if (c.command == Save && !f.targetExists && f.fault != MissingFolder) continue;
                QTest::addRow("%s, %s", c.name, f.name)
                    << int(c.command) << int(f.fault) << f.targetExists << f.succeeds << f.backupMade;
            }
        }
    }

    void writeUnderFault() {
        QFETCH(int, command);
        QFETCH(int, fault);
        QFETCH(bool, targetExists);
        QFETCH(bool, succeeds);
        QFETCH(bool, backupMade);
        const Command cmd = Command(command);

        // The target's folder; for Save the document itself lives there.
        const fs::path folder = dir_->path() / "work";
        fs::create_directories(folder);
        const fs::path docPath = (cmd == Save ? folder : dir_->path()) / "doc.idx";
        documentFile().writeTo(docPath);
        writeFileBytes(docPath.string() + ".notes", bytesOf("0000002a\tfollows Save As\n"));
        w().openDatabase(QString::fromStdString(docPath));
        QVERIFY(w().database().valid);
        if (cmd == Save || cmd == SaveAs) {  // an edit that makes the new image much larger
            addRecord(WindowTestAccess::database(w()), makeRecord(0x99, 'b', Payload(Bytes(400000, 0x17))));
            WindowTestAccess::refreshAfterEdit(w(), 3);
            QVERIFY(w().isModified());
        }
        const bool modifiedBefore = w().isModified();
        const QString pathBefore = w().filePath();

        fs::path target = cmd == Save ? docPath : folder / "target.idx";
        if (cmd != Save && targetExists) {
            writeFileBytes(target, smallOldFile());
        }
        if (fs::exists(target)) QCOMPARE(::chmod(target.c_str(), kOldMode), 0);
        const Bytes oldBytes = targetExists ? bytesOfFile(target) : Bytes{};
        const Bytes newBytes = expectedImage(cmd);
        QVERIFY(newBytes.size() > 2 * oldBytes.size());

        std::optional<rlim_t> limit;
        bool unprivileged = false;
        switch (Fault(fault)) {
        case SizeBelowOldFile: limit = oldBytes.size() / 2; break;
        case SizeHalfImage: limit = newBytes.size() / 2; break;
        case ReadOnlyFolder:
            giveToNobody(folder);
            if (targetExists) QCOMPARE(::chmod(target.c_str(), 0644), 0);
            QCOMPARE(::chmod(folder.c_str(), 0555), 0);
            unprivileged = true;
            break;
        case ReadOnlyTarget:
            giveToNobody(folder);
            QCOMPARE(::chmod(target.c_str(), 0444), 0);
            unprivileged = true;
            break;
        case TargetIsFolder:
            fs::remove(target);
            fs::create_directories(target);
            writeFileBytes(target / "inside", oldBytes);
            break;
        case MissingFolder:
            if (cmd == Save) fs::remove_all(folder);
            else target = folder / "gone" / "target.idx";
            break;
        case NoFault: break;
        }
        const QStringList namesBefore = namesIn(folder);
        const QString targetText = QString::fromStdString(target);

        // A folder in the open file's place, or no file at all, is a change on disk: Save asks
        // first, and is told to overwrite.
        if (cmd == Save && (Fault(fault) == TargetIsFolder || Fault(fault) == MissingFolder))
            prompter_->button("choice", QMessageBox::Yes);
        {
            FaultScope scope(limit, unprivileged);
            if (unprivileged) QVERIFY(FaultScope::actsAsNobody());
            runCommand(cmd, targetText);
        }

        // What the user is told.
        const QList<Prompt> criticals = prompter_->ofKind(QStringLiteral("critical"));
        if (succeeds) {
            QVERIFY2(criticals.isEmpty(), qPrintable(criticals.isEmpty() ? QString() : criticals.first().text));
        } else {
            QCOMPARE(criticals.size(), 1);
            QCOMPARE(criticals.first().title, failureTitle(cmd));
            // The system's reason (or the rule that refused) follows on a second line.
            const QStringList lines = criticals.first().text.split(QLatin1Char('\n'));
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.first(), QStringLiteral("Could not write ") + targetText);
            QVERIFY(!lines.last().isEmpty());
            QVERIFY(prompter_->ofKind(QStringLiteral("report")).isEmpty());
        }

        // The target.
        if (succeeds) {
            QVERIFY2(bytesOfFile(target) == newBytes, "the target does not hold the new image");
            if (targetExists) QCOMPARE(modeOf(target), kOldMode);
        } else if (Fault(fault) == TargetIsFolder) {
            QVERIFY(fs::is_directory(target));
            QVERIFY(bytesOfFile(target / "inside") == oldBytes);
        } else if (targetExists) {
            QVERIFY2(bytesOfFile(target) == oldBytes, "a failed write changed the target");
        } else {
            QVERIFY2(!fs::exists(target), "a failed write left a file");
        }

        // Backups and leftovers.
        const QStringList backups = backupsOf(target);
        for (const QString& b : backups)
            QVERIFY2(bytesOfFile(target.parent_path() / b.toStdString()) == oldBytes, qPrintable(b + " is not the old file"));
        QCOMPARE(backups.size(), backupMade ? 1 : 0);
        if (fs::exists(folder)) {
            QCOMPARE(temporariesIn(folder), QStringList());
            if (!succeeds) {
                QStringList expected = namesBefore + backups;
                expected.sort();
                QCOMPARE(namesIn(folder), expected);
            }
        }
        if (succeeds && backupMade)
            QVERIFY(statusMessage(w()).endsWith(QStringLiteral("  (backup: %1)").arg(backups.first())));

        // The document.
        if (cmd == Save || cmd == SaveAs) {
            QCOMPARE(w().isModified(), !succeeds);
            QCOMPARE(w().windowTitle().startsWith(QLatin1Char('*')), !succeeds);
            QCOMPARE(w().filePath(), succeeds ? targetText : pathBefore);
            if (cmd == SaveAs && succeeds)  // the notes follow the document to its new place
                QVERIFY(fs::exists(target.string() + ".notes"));
        } else {
            QCOMPARE(w().isModified(), modifiedBefore);
            QCOMPARE(w().filePath(), pathBefore);
        }
    }
};

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"

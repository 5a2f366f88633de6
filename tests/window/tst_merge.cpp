// Merging files into the open database, harvesting a newer database into it, and writing a
// down-converted AOL 4.0 copy, driven through the real window with scripted dialogs.

#include "core/reader.h"
#include "core/vocabulary.h"
#include "support_editing.h"
#include "support_fakeprompter.h"
#include "support_window.h"

#include <QUndoStack>
#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::testing::editing;
using namespace tallow::fixture;

using GidList = QList<std::uint32_t>;
using Header = std::array<std::uint32_t, 4>;

namespace {

// These texts serve both as the answers given to a dialog and as the entries it is expected to
// list, so the double spaces matter.
const QString kFirstWins = QStringLiteral("first  (current + earlier files win)");
const QString kLastWins = QStringLiteral("last   (later files override)");
const QString kKeepCurrent = QStringLiteral("keep current (4.0 records win on collision)");
const QString kOverwrite = QStringLiteral("overwrite (harvested newer records win)");
// The dialog lists this entry first and kKeepEverything second, so a preselection of 0 means
// harvesting and 1 means keeping everything.
const QString kHarvestOnly = QStringLiteral("Harvest only \u2014 drop opaque 8/9.x binary (true down-convert)");
const QString kKeepEverything = QStringLiteral("Keep everything \u2014 carry binary through unchanged (lossless)");

// The four header words differ from one another and from those of the other files, so a result
// shows whose header it took. The picture record also matters to saveAs40Preselection(), where it
// decides the era.
FileBuilder currentFile() {
    return FileBuilder()
        .headerWords(1, 2, 3, 4)
        .record(rec(1, 't', "one"))
        .record(rec(2, 'p', bytesOf({0x89, 'P', 'N', 'G'})))
        .record(rec(3, 't', "three"));
}

// Collides with the current file on gid 3 with other bytes.
FileBuilder otherFile() {
    // Gid 3 is a genuine conflict, "THREE" against "three", and gid 4 is new to the current file.
    return FileBuilder().headerWords(5, 5, 5, 5).record(rec(3, 't', "THREE")).record(rec(4, 'b', bytesOf({4})));
}

// Collides with the other file on gid 4 with the same bytes.
FileBuilder thirdFile() {
    // Gid 4 is repeated byte for byte, which counts as a collision but not as a conflict. Gid 5
    // occurs in no other merge input.
    return FileBuilder().record(rec(4, 'b', bytesOf({4}))).record(rec(5, 'a', bytesOf({5})));
}

// A newer client's database: one record collides, one binary record holds a GIF, one is
// opaque binary, one is deleted.
FileBuilder newerFile() {
    // Three of these five records survive a harvest, in the order 3, 4, 2: gid 5 is opaque and gid
    // 6 is deleted. Gids 3 and 2 also exist in the current file, so gid 4 is the one the harvest
    // adds.
    return FileBuilder()
        .headerWords(9, 8, 7, 6)
        .record(rec(3, 't', "three, newer"))
        .record(rec(4, 'b', "GIF89a...").enc())
        .record(rec(5, 'b', bytesOf({0, 1, 2})))
        .record(rec(6, 't', "gone").del())
        .record(rec(2, 'a', bytesOf({0, 0x4d, 0})));
}

// For the down-convert: text, opaque binary, deleted, an unknown type, a binary GIF.
FileBuilder mixedFile() {
    RecordSpec unknown = rec(4, 'x', "?");
    // Keeping everything leaves out gids 3 and 4 and so skips two records. Harvesting also drops
    // gid 2 and skips three. Gid 5 stands last, which saveAs40() relies on when it checks the type
    // of the last record.
    return FileBuilder()
        .record(rec(1, 't', "one"))
        .record(rec(2, 'b', bytesOf({0, 1, 2})))
        .record(rec(3, 't', "gone").del())
        .record(unknown)
        .record(rec(5, 'b', "GIF89a..."));
}

// Gives each record its own gid, counted from 100, and a one-byte payload that matches no picture
// format. The number of records is then the one thing that varies between the rows using it.
FileBuilder binaryOnly(int count) {
    FileBuilder file;
    for (int i = 0; i < count; ++i) file.record(rec(100 + i, 'b', bytesOf({i})));
    return file;
}

}  // namespace

// Data columns hold their values by meta-type, so both types are declared for addColumn() and
// QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FileBuilder)
Q_DECLARE_METATYPE(Header)

class MergeTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    QString write(const QString& name, const FileBuilder& file) { return writeDatabase(*dir_, name, file); }
    // Hides the inherited open() to supply the name a.idx, which the expected titles, tallies and
    // conflict lines spell out. The returned path is what the tests compare the document's path
    // with.
    QString open(const FileBuilder& file, const QString& name = QStringLiteral("a.idx")) {
        return ScriptedWindowTest::open(file, name);
    }
    void run(const QString& action, const QStringList& steps) { runCommand(*window_, *prompter_, action, steps); }
    const Database& db() const { return window_->database(); }
    // A missing gid gives an empty array, just as an empty payload would. Tests that care about
    // presence check the gid list as well.
    QByteArray payloadOfGid(std::uint32_t gid) const {
        const std::int64_t index = findRecordByGid(db(), gid);
        return index < 0 ? QByteArray() : storedPayload(*window_, static_cast<int>(index));
    }
    // Returns an empty prompt when no report was shown, so a comparison fails with a readable
    // difference instead of reading past an empty list.
    Prompt summary() const {
        const QList<Prompt> boxes = prompter_->ofKind(QStringLiteral("report"));
        return boxes.isEmpty() ? Prompt{} : boxes.last();
    }
    // Sorted by name, so that the directory content can be compared with a fixed list. An extra
    // file left by a command would show up here.
    QStringList files() const { return QDir(pathOf(QString())).entryList(QDir::Files, QDir::Name); }
    // Qualified because the member hides the helper of the same name.
    void touchDocument() { editing::touchDocument(*window_, *prompter_); }

private slots:
    void init() {
        setUpWindow();
    }
    void cleanup() { tearDownWindow(); }

    // --- Merge ---

    void merge_data() {
        // The policy changes the payload of gid 3 and the conflict line, which names the winner
        // first. The other expectations in merge() hold for both rows.
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QByteArray>("gid3");
        QTest::addColumn<QString>("conflictLine");
        QTest::newRow("first wins") << kFirstWins << QByteArray("three")
                                    << "  gid 0x3  kept 't' from a.idx  vs 't' from b.idx\n";
        QTest::newRow("last wins") << kLastWins << QByteArray("THREE")
                                   << "  gid 0x3  kept 't' from b.idx  vs 't' from a.idx\n";
    }
    void merge() {
        QFETCH(QString, policy);
        QFETCH(QByteArray, gid3);
        QFETCH(QString, conflictLine);
        const QString current = open(currentFile());
        const QString b = write("b.idx", otherFile());
        const QString c = write("c.idx", thirdFile());

        // The chosen files are joined with "|". Their order counts: the open document comes first,
        // then b.idx, then c.idx, and "first" and "last" refer to that sequence.
        run(kMerge, {"openFileNames=" + b + "|" + c, "item=" + policy, "report"});

        // Prompts are recorded in the order they appear, so position 0 is the file dialog and
        // position 1 the policy question.
        const Prompt choose = prompter_->prompts.at(0);
        QCOMPARE(choose.title, QStringLiteral("Choose databases to merge INTO the current one"));
        // The dialog starts in the folder of the open file. The harvest dialog, in contrast, is
        // given no folder.
        QCOMPARE(choose.dir, QFileInfo(current).absolutePath());
        QCOMPARE(choose.filter, kDbFilter);
        const Prompt ask = prompter_->prompts.at(1);
        QCOMPARE(ask.title, QStringLiteral("Merge policy"));
        QCOMPARE(ask.text, QStringLiteral("On a gid collision, which record wins?"));
        QCOMPARE(ask.items, (QStringList{kFirstWins, kLastWins}));
        QCOMPARE(ask.current, 0);

        // The order is the same under both policies: a later record that wins takes the place of
        // the earlier one and does not move to the end.
        QCOMPARE(gidsOf(db()), (GidList{1, 2, 3, 4, 5}));
        QCOMPARE(payloadOfGid(3), gid3);
        // The header of the open document stays even when later files win.
        QCOMPARE(db().header, (Header{1, 2, 3, 4}));
        // The merged content keeps the path of the open file, so saving goes there and not to one
        // of the inputs.
        QCOMPARE(QString::fromStdString(db().path), current);
        QCOMPARE(window_->filePath(), current);
        QVERIFY(window_->isModified());
        QCOMPARE(window_->windowTitle(), QStringLiteral("*a.idx - Tallowmere"));
        QCOMPARE(currentRecord(*window_), 0);
        QCOMPARE(shownRecords(*window_).size(), 5);

        QCOMPARE(summary().title, QStringLiteral("Merge complete"));
        // Gids 3 and 4 each occur in two inputs, which makes two collisions. The bytes of gid 4
        // are equal, so one genuine conflict remains.
        QCOMPARE(summary().text, QStringLiteral("Result: 5 unique records (was part of 3 inputs).\nCollisions: 2, "
                                                "genuine conflicts: 1.\n\nReview and Save to write the merged database."));
        // The inputs hold 3 + 2 + 2 = 7 records, and two collisions leave 5. A gid is credited to
        // the first input that has it, whichever record wins: gid 3 counts for a.idx under both
        // policies, gid 4 for b.idx and gid 5 for c.idx.
        QCOMPARE(summary().detail, "merged 3 input(s), 7 records -> 5 unique records\n"
                                   "collisions (gid in >1 input): 2   of which genuine conflicts (payload differs): 1\n"
                                   "  + 3 new record(s) from a.idx\n"
                                   "  + 1 new record(s) from b.idx\n"
                                   "  + 1 new record(s) from c.idx\n"
                                   "conflicts:\n" +
                                       conflictLine);
        // Nothing is written until the user saves.
        QCOMPARE(files(), (QStringList{"a.idx", "b.idx", "c.idx"}));
    }

    // With no input read there is nothing to merge: the document, its reader issues and its
    // undo steps stay as they are, and the box says so.
    void mergeWithEveryFileUnreadable() {
        // The trailing bytes leave the database readable but give it reader issues, so the test
        // can tell whether the failed merge cleared them.
        open(FileBuilder(currentFile()).garbage("trailing junk"));
        QVERIFY(!db().issues.empty());
        const QString missing = pathOf("missing.idx");
        writeFileBytes(dir_->file("bad.idx"), bytesOf("not a database at all"));
        const QString bad = pathOf("bad.idx");

        // One warning is scripted for each unreadable file, and one information box for the
        // outcome.
        run(kMerge, {"openFileNames=" + missing + "|" + bad, "item=" + kFirstWins, "warning", "warning", "information"});

        const QList<Prompt> warnings = prompter_->ofKind(QStringLiteral("warning"));
        QCOMPARE(warnings.size(), 2);
        QCOMPARE(warnings[0].title, QStringLiteral("Merge"));
        // The two files fail at different points: the first cannot be opened, the second is opened
        // but does not start like a database.
        QCOMPARE(warnings[0].text, "Skipping " + missing + ":\ncannot open file: " + missing);
        QCOMPARE(warnings[1].text, "Skipping " + bad + ":\nnot an AOLDB-25 file (bad magic)");
        const QList<Prompt> said = prompter_->ofKind(QStringLiteral("information"));
        QCOMPARE(said.size(), 1);
        QCOMPARE(said[0].title, QStringLiteral("Merge"));
        QCOMPARE(said[0].text, QStringLiteral("None of the 2 files could be read; nothing was merged."));
        QVERIFY(prompter_->ofKind(QStringLiteral("report")).isEmpty());
        QCOMPARE(gidsOf(db()), (GidList{1, 2, 3}));
        QVERIFY(!db().issues.empty());
        QVERIFY(!window_->isModified());
        // An untouched document is not enough: an undo step that changes nothing would still show
        // up in this count.
        QCOMPARE(window_->undoStack()->count(), 0);

        // One file the same way.
        run(kMerge, {"openFileNames=" + missing, "item=" + kFirstWins, "warning", "information"});
        // Takes the last information box, which belongs to this second run. A single file has its
        // own wording without a number.
        QCOMPARE(prompter_->ofKind(QStringLiteral("information")).last().text,
                 QStringLiteral("The file could not be read; nothing was merged."));
        QCOMPARE(window_->undoStack()->count(), 0);
    }

    // All three gids collide with themselves and the bytes are equal, so the report counts three
    // collisions, no conflict, and leaves out the conflict section. The document still counts as
    // modified, although its records are the same.
    void mergeWithItsOwnSavedCopy() {
        const QString current = open(currentFile());
        run(kMerge, {"openFileNames=" + current, "item=" + kLastWins, "report"});
        QCOMPARE(gidsOf(db()), (GidList{1, 2, 3}));
        QCOMPARE(summary().text, QStringLiteral("Result: 3 unique records (was part of 2 inputs).\nCollisions: 3, "
                                                "genuine conflicts: 0.\n\nReview and Save to write the merged database."));
        QVERIFY(!summary().detail.contains("conflicts:\n"));
        QVERIFY(window_->isModified());
    }

    void mergeLabelsADocumentWithoutPathAsCurrent() {
        // Replaces the window's database directly with one parsed from memory under an empty path,
        // a state that opening a file would not give.
        Database& document = WindowTestAccess::database(*window_);
        document = parseDatabase(currentFile().bytes(), "");
        QVERIFY(document.valid);
        const QString b = write("b.idx", otherFile());

        run(kMerge, {"openFileNames=" + b, "item=" + kFirstWins, "report"});

        // Without a file name to show, the report calls the open document "(current)" in the
        // tallies and in the conflict lines.
        QVERIFY(summary().detail.contains("  + 3 new record(s) from (current)\n"));
        QVERIFY(summary().detail.contains("  gid 0x3  kept 't' from (current)  vs 't' from b.idx\n"));
        QCOMPARE(gidsOf(db()), (GidList{1, 2, 3, 4}));
        QCOMPARE(window_->windowTitle(), QStringLiteral("*(no file) - Tallowmere"));
    }

    void mergeCancelled_data() {
        // An empty answer after "=" stands for a file dialog closed without a choice, and "item!"
        // for a cancelled list dialog.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("no file chosen") << QStringList{"openFileNames="};
        QTest::newRow("policy dialog") << QStringList{"openFileNames=@b.idx", "item!"};
    }
    void mergeCancelled() {
        QFETCH(QStringList, steps);
        open(currentFile());
        write("b.idx", otherFile());
        // Qt Test runs the data function before init(), so a row cannot name the test's folder and
        // writes "@" for it. The path of an empty name is put in its place, turning "@b.idx" into
        // a full path.
        for (QString& step : steps) step.replace(QLatin1Char('@'), pathOf(QString()));
        const DocumentState before = stateOf(*window_);
        run(kMerge, steps);
        // As many prompts as steps means that cancelling ended the command and no further dialog
        // followed.
        QCOMPARE(prompter_->prompts.size(), steps.size());
        QVERIFY(stateOf(*window_) == before);
    }

    // --- Harvest ---

    void harvest_data() {
        // Overwriting works as a merge with the harvested file in front. Its records come first in
        // their own order, 3, 4, 2, then gid 1, which only the current file has, and the header
        // comes from the harvested file too.
        QTest::addColumn<QString>("policy");
        QTest::addColumn<GidList>("gids");
        QTest::addColumn<Header>("header");
        QTest::addColumn<QByteArray>("gid3");
        QTest::addColumn<QString>("tallies");
        QTest::newRow("keep current: the open records first")
            << kKeepCurrent << GidList{1, 2, 3, 4} << Header{1, 2, 3, 4} << QByteArray("three")
            << "  + 3 new record(s) from a.idx\n  + 1 new record(s) from harvested\n";
        QTest::newRow("overwrite: the harvested records first, with their header")
            << kOverwrite << GidList{3, 4, 2, 1} << Header{9, 8, 7, 6} << QByteArray("three, newer")
            << "  + 3 new record(s) from harvested\n  + 1 new record(s) from a.idx\n";
    }
    void harvest() {
        QFETCH(QString, policy);
        QFETCH(GidList, gids);
        QFETCH(Header, header);
        QFETCH(QByteArray, gid3);
        QFETCH(QString, tallies);
        const QString current = open(currentFile());
        const QString newer = write("new.idx", newerFile());
        // Remembered by gid because a position does not survive the command: overwriting moves gid
        // 1 from position 0 to position 3.
        const std::uint32_t selectedGid = db().records[static_cast<std::size_t>(currentRecord(*window_))].gid;

        run(kHarvest, {"openFileName=" + newer, "item=" + policy, "report"});

        const Prompt choose = prompter_->prompts.at(0);
        QCOMPARE(choose.title, QStringLiteral("Choose a newer (8.0/9.x) database to harvest content FROM"));
        // No starting folder is passed on here.
        QCOMPARE(choose.dir, QString());
        QCOMPARE(choose.filter, kDbFilter);
        const Prompt ask = prompter_->prompts.at(1);
        QCOMPARE(ask.title, QStringLiteral("Harvest collision policy"));
        QCOMPARE(ask.text, QStringLiteral("When a gid exists in both, which record wins?"));
        QCOMPARE(ask.items, (QStringList{kKeepCurrent, kOverwrite}));
        QCOMPARE(ask.current, 0);

        // Compares the order as well as the set, since the order shows which side was merged
        // first.
        QCOMPARE(gidsOf(db()), gids);
        QCOMPARE(db().header, header);
        QCOMPARE(payloadOfGid(3), gid3);
        // The GIF in a binary record was lifted to a picture record.
        QCOMPARE(db().records[static_cast<std::size_t>(findRecordByGid(db(), 4))].flags, std::uint16_t(kFlagEnc | 'p'));
        // Even when the harvested header wins, the document stays bound to the file that was open.
        QCOMPARE(QString::fromStdString(db().path), current);
        QCOMPARE(window_->windowTitle(), QStringLiteral("*a.idx - Tallowmere"));
        // The record selected before stays selected, wherever the result puts it.
        QCOMPARE(currentRecord(*window_), int(findRecordByGid(db(), selectedGid)));

        QCOMPARE(summary().title, QStringLiteral("Harvest complete"));
        // Gids 3, 4 and 2 are harvested out of five, and gid 4 is the one image lifted. Two of the
        // three replace or yield to existing records, so the database grows from 3 to 4.
        QCOMPARE(summary().text, QStringLiteral("Harvested 3 of 5 source records (1 images lifted to pictures).\n"
                                                "Current DB: 3 -> 4 records.\n\nReview and Save to write the result."));
        const QString detail = summary().detail;
        QVERIFY(detail.startsWith("Harvest -> AOL 4.0 report\n  source records      : 5\n"));
        QVERIFY(detail.contains("  images lifted b->p  : 1\n        GIF : 1\n"));
        // The merge section follows the harvest report after an empty line. It counts the 3
        // current and 3 harvested records, 6 in all, and not the 5 of the source.
        QVERIFY(detail.contains("\n\nmerged 2 input(s), 6 records -> 4 unique records\n"));
        QVERIFY(detail.contains(tallies));
        QCOMPARE(files(), (QStringList{"a.idx", "new.idx"}));
    }

    // Gid 8 is binary without a picture signature, so it is dropped and gid 7 alone is added. The
    // short text still says "0 images lifted", while the detailed report leaves that line out.
    void harvestWithNothingToLift() {
        open(currentFile());
        const QString newer = write("new.idx", FileBuilder().record(rec(7, 't', "seven")).record(rec(8, 'b', "opaque")));
        run(kHarvest, {"openFileName=" + newer, "item=" + kKeepCurrent, "report"});
        QCOMPARE(summary().text, QStringLiteral("Harvested 1 of 2 source records (0 images lifted to pictures).\n"
                                                "Current DB: 3 -> 4 records.\n\nReview and Save to write the result."));
        QVERIFY(!summary().detail.contains("images lifted"));
        QCOMPARE(gidsOf(db()), (GidList{1, 2, 3, 7}));
    }

    void harvestSourceUnreadable_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<QString>("error");
        // "@" stands for the path of the source file, which is not known while the data rows are
        // built.
        QTest::newRow("missing") << QByteArray() << "cannot open file: @";
        QTest::newRow("not a database") << QByteArray("AOLDB-24 and more") << "@:\nnot an AOLDB-25 file (bad magic)";
    }
    void harvestSourceUnreadable() {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        open(currentFile());
        const QString source = pathOf("new.idx");
        // Writes the file for the second row alone. In the first row the path leads nowhere, which
        // is the case being tested.
        if (!content.isEmpty()) writeFileBytes(source.toStdString(), Bytes(content.begin(), content.end()));
        const DocumentState before = stateOf(*window_);

        // No policy answer is scripted: an unreadable source ends the command before that question
        // is asked.
        run(kHarvest, {"openFileName=" + source, "critical"});

        QCOMPARE(prompter_->prompts.last().title, QStringLiteral("Harvest"));
        QCOMPARE(prompter_->prompts.last().text, error.replace(QLatin1Char('@'), source));
        QVERIFY(stateOf(*window_) == before);
    }

    void harvestCancelled_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("no file chosen") << QStringList{"openFileName="};
        QTest::newRow("policy dialog") << QStringList{"openFileName=@new.idx", "item!"};
    }
    // The same check as mergeCancelled(), with the dialog for a single file. Neither way of
    // cancelling may change the document.
    void harvestCancelled() {
        QFETCH(QStringList, steps);
        open(currentFile());
        write("new.idx", newerFile());
        for (QString& step : steps) step.replace(QLatin1Char('@'), pathOf(QString()));
        const DocumentState before = stateOf(*window_);
        run(kHarvest, steps);
        QCOMPARE(prompter_->prompts.size(), steps.size());
        QVERIFY(stateOf(*window_) == before);
    }

    void nothingOpen_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("box");  // empty: the command shows nothing
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("merge") << kMerge << "information" << "Merge" << "Open a database first.";
        QTest::newRow("harvest") << kHarvest << "information" << "Harvest"
                                 << "Open the target 4.0 database first; the newer DB's content is harvested into it.";
        // With nothing open, this command returns without a word, while merging and harvesting
        // explain what to open first.
        QTest::newRow("save as 4.0") << kSaveAs40 << "" << "" << "";
    }
    void nothingOpen() {
        QFETCH(QString, action);
        QFETCH(QString, box);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const DocumentState before = stateOf(*window_);
        // An empty script goes with an empty "box", and the prompt count below then has to be
        // zero.
        run(action, box.isEmpty() ? QStringList{} : QStringList{box});
        QCOMPARE(prompter_->prompts.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QCOMPARE(prompter_->prompts.first().kind, box);
            QCOMPARE(prompter_->prompts.first().title, title);
            QCOMPARE(prompter_->prompts.first().text, text);
        }
        QVERIFY(stateOf(*window_) == before);
    }

    // --- Save As AOL 4.0 ---

    void saveAs40Preselection_data() {
        // The expected number is a position in the list of modes: 0 preselects harvesting and 1
        // keeping everything.
        QTest::addColumn<FileBuilder>("file");
        QTest::addColumn<QString>("era");
        QTest::addColumn<int>("preselected");
        QTest::newRow("pictures present") << currentFile() << "AOL 3.0-7.0 era (or CompuServe)" << 1;
        // These two rows mark the threshold: 50 records without a picture are taken for a newer
        // database and preselect harvesting, while 49 are too few and keep everything.
        QTest::newRow("many records, no pictures") << binaryOnly(50) << "AOL 8.0/9.x era" << 0;
        QTest::newRow("too few to tell") << binaryOnly(49) << "unknown era" << 1;
        QTest::newRow("no records") << FileBuilder() << "empty / unknown" << 1;
    }
    void saveAs40Preselection() {
        QFETCH(FileBuilder, file);
        QFETCH(QString, era);
        QFETCH(int, preselected);
        open(file);
        const DocumentState before = stateOf(*window_);

        // Cancels at the mode question, because the question itself is what is being checked. The
        // state comparison at the end shows that asking changes nothing.
        run(kSaveAs40, {"item!"});

        const Prompt ask = prompter_->prompts.first();
        QCOMPARE(ask.title, QStringLiteral("Save As AOL 4.0"));
        QCOMPARE(ask.text, "Source looks like: " + era + "\n\nDown-convert mode:");
        QCOMPARE(ask.items, (QStringList{kHarvestOnly, kKeepEverything}));
        QCOMPARE(ask.current, preselected);
        QVERIFY(stateOf(*window_) == before);
    }

    void saveAs40_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("modifiedBefore");
        QTest::addColumn<GidList>("written");
        // Gid 5 is a GIF in a binary record. Keeping everything leaves its type at 'b', harvesting
        // lifts it to 'p'.
        QTest::addColumn<int>("gid5Type");
        QTest::addColumn<QString>("counts");
        QTest::newRow("keep everything") << kKeepEverything << false << GidList{1, 2, 5} << int('b')
                                         << "Down-converted 3 of 5 source records into\n@\n\n(0 images lifted to "
                                            "pictures, 2 skipped). The working document is unchanged.";
        // Records 2, 3 and 4 are skipped here, against 3 and 4 in the row above.
        QTest::newRow("harvest only") << kHarvestOnly << false << GidList{1, 5} << int('p')
                                      << "Down-converted 2 of 5 source records into\n@\n\n(1 images lifted to "
                                         "pictures, 3 skipped). The working document is unchanged.";
        // Expects the same copy as the first row. What differs is the document, which has an
        // unsaved change that writing a copy must not clear.
        QTest::newRow("modified document stays modified")
            << kKeepEverything << true << GidList{1, 2, 5} << int('b')
            << "Down-converted 3 of 5 source records into\n@\n\n(0 images lifted to pictures, 2 skipped). The "
               "working document is unchanged.";
    }
    void saveAs40() {
        QFETCH(QString, mode);
        QFETCH(bool, modifiedBefore);
        QFETCH(GidList, written);
        QFETCH(int, gid5Type);
        QFETCH(QString, counts);
        open(mixedFile());
        if (modifiedBefore) touchDocument();
        // Taken after the optional edit, so the final comparison expects a modified document to be
        // still modified.
        const DocumentState before = stateOf(*window_);
        const QString out = pathOf("out40.idx");

        run(kSaveAs40, {"item=" + mode, "saveFileName=" + out, "report"});

        const Prompt save = prompter_->ofKind(QStringLiteral("saveFileName")).first();
        QCOMPARE(save.title, QStringLiteral("Save AOL 4.0 database as"));
        QCOMPARE(save.dir, pathOf("a-4.0.idx"));  // a new name beside the open file
        QCOMPARE(save.filter, kDbFilter);
        const Database copy = loadDatabase(out.toStdString());
        QVERIFY(copy.valid);
        QCOMPARE(gidsOf(copy), written);
        // Gid 5 is the last record of the copy in both modes, so the last type letter shows
        // whether the GIF was lifted.
        QCOMPARE(int(copy.records.back().typeLetter()), gid5Type);
        // The status bar gives the bare file name and the number of records in the copy, not of
        // the document.
        QCOMPARE(statusMessage(*window_), QStringLiteral("Wrote out40.idx (%1 records)").arg(written.size()));
        QCOMPARE(summary().title, QStringLiteral("Saved AOL 4.0 copy"));
        QCOMPARE(summary().text, counts.replace(QLatin1Char('@'), out));
        QVERIFY(summary().detail.startsWith("Harvest -> AOL 4.0 report\n  source records      : 5\n"));
        // The copy is a side product: the open document must not take over its path, records or
        // saved state.
        QVERIFY(stateOf(*window_) == before);
    }

    void saveAs40OverAnExistingFile() {
        open(mixedFile());
        const QString out = pathOf("out40.idx");
        writeFileBytes(out.toStdString(), bytesOf("previous"));
        run(kSaveAs40, {"item=" + kKeepEverything, "saveFileName=" + out, "report"});
        // The old file is kept beside the new one under another name. The count is checked before
        // first() is used, and the old bytes prove that the backup was taken before the copy
        // replaced the file.
        const QStringList backups = backupsBeside(out);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(fileContent(pathOf(backups.first())), QByteArray("previous"));
        // The status message adds the backup's name when there was a file to keep. In saveAs40()
        // there is none, and the message ends after the record count.
        QCOMPARE(statusMessage(*window_), QStringLiteral("Wrote out40.idx (3 records)  (backup: %1)").arg(backups.first()));
    }

    void saveAs40CannotWrite() {
        open(mixedFile());
        const DocumentState before = stateOf(*window_);
        // The folder "nowhere" does not exist and the command is not expected to create it, so the
        // write fails at the first step.
        const QString out = pathOf("nowhere/out40.idx");
        run(kSaveAs40, {"item=" + kKeepEverything, "saveFileName=" + out, "critical"});
        QCOMPARE(prompter_->prompts.last().title, QStringLiteral("Save As AOL 4.0"));
#ifdef Q_OS_WIN
        // The reason is in the system's own words there, which vary with its language.
        const QString text = prompter_->prompts.last().text;
        // Checks the fixed beginning of the message, and that no line break from the system's text
        // is left at its end.
        QVERIFY2(text.startsWith("Could not write " + out + "\n") && !text.endsWith(QLatin1Char('\n')), qPrintable(text));
#else
        QCOMPARE(prompter_->prompts.last().text, "Could not write " + out + "\nNo such file or directory");
#endif
        QVERIFY(prompter_->ofKind(QStringLiteral("report")).isEmpty());
        // No success message may remain in the status bar after a failed write.
        QCOMPARE(statusMessage(*window_), QString());
        QVERIFY(stateOf(*window_) == before);
    }

    void saveAs40NoFileChosen() {
        open(mixedFile());
        const DocumentState before = stateOf(*window_);
        // An empty file name ends the command after the mode was chosen. No report is scripted,
        // and the folder must still hold just the opened file.
        run(kSaveAs40, {"item=" + kHarvestOnly, "saveFileName="});
        QCOMPARE(files(), QStringList{"a.idx"});
        QVERIFY(stateOf(*window_) == before);
    }
};

// The generated main() creates the application without installing a translation, so the tests
// compare with the English source texts.
QTEST_MAIN(MergeTest)
#include "tst_merge.moc"

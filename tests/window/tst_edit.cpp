// The record editing commands driven through the real window with scripted dialogs: adding,
// deleting, flags, replacing and exporting payloads, and exporting a range as a new file.

#include "app/headless/filenames.h"
#include "core/reader.h"
#include "core/vocabulary.h"
#include "support_editing.h"
#include "support_fakeprompter.h"
#include "support_window.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::testing::editing;
using namespace tallow::fixture;

using GidList = QList<std::uint32_t>;

namespace {


// 0: text, 1: coded binary (plain bytes 01 02 03), 2: picture.
FileBuilder threeRecords() {
    // The tests count on these positions: idx 0, 1 and 2 hold gids 10, 11 and 12, shown in dialogs
    // as 0x0000000a to 0x0000000c. Record 1 is the coded one; its flags word is 0x0262, the letter
    // 'b' (0x62) plus the enc bit (0x0200). Changing the order or the payloads breaks expectations
    // throughout the class.
    return FileBuilder()
        .headerWords(1, 2, 3, 4)
        .record(rec(10, 't', "ten"))
        .record(rec(11, 'b', bytesOf({1, 2, 3})).enc())
        .record(rec(12, 'p', bytesOf({0x89, 'P', 'N', 'G'})));
}

// Twelve text records, gids 100..111.
FileBuilder twelveRecords() {
    // The gid and the text both give away the source index: record 3 has gid 103 and the text
    // "record 3", so a test can tell which records an exported range holds. The header words
    // differ from those of threeRecords(), which lets the export test show that they are carried
    // over.
    FileBuilder file;
    file.headerWords(7, 8, 9, 10);
    for (int i = 0; i < 12; ++i) file.record(rec(100 + i, 't', "record " + std::to_string(i)));
    return file;
}

#ifndef Q_OS_WIN
// Opens the writing end of a FIFO once, after ten seconds, unless stopped before: a reader
// that waits on the pipe then sees its end, so a test that would hang fails instead.
class PipeWatchdog {
public:
    // The thread starts while the object is still being constructed and uses the path, the mutex,
    // the condition variable and both flags. Members are initialised in the order of their
    // declaration, not of this list, so thread_ has to stay the last one declared.
    explicit PipeWatchdog(const QString& path) : path_(QFile::encodeName(path)), thread_([this] { watch(); }) {}
    // A failed check returns from the test early, and this then ends the thread. Destroying a
    // std::thread that is still joinable would terminate the whole test program.
    ~PipeWatchdog() { stop(); }
    // The running thread holds a pointer to this object, so a copy would have no thread watching
    // for it.
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;
    // Stops the watch; true when the pipe had to be opened.
    bool stop() {
        {
            // The flag changes under the mutex, so the change cannot fall between the waiter's
            // test of the flag and its going to sleep. The block releases the mutex before the
            // join below: the thread has to take it again to leave its wait, and joining with it
            // held would deadlock.
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        // A test calls stop() for the answer and the destructor calls it again; the second time
        // there is no thread left to join. After the join nothing else writes fired_, so it can be
        // read without the lock.
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        // The wait returns the value of the predicate: true once stop() has set the flag, false
        // when ten seconds pass without it. A spurious wake-up tests the flag again and goes on
        // waiting.
        if (wake_.wait_for(lock, std::chrono::seconds(10), [this] { return stopped_; })) return;
        // Set before the open, so it records that the time ran out, whether or not the open then
        // succeeds.
        fired_ = true;
        // O_NONBLOCK makes the open fail at once when nobody has the pipe open for reading. A
        // blocking open would wait for a reader, and stop() would then hang in its join. Closing
        // the descriptor straight away gives a waiting reader its end of file.
        const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }

    const QByteArray path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    bool fired_ = false;
    std::thread thread_;
};
#endif

// Taking ints lets a test write values such as 0x89 or 0xff without a cast. Bytes are appended one
// by one, so zeros inside the data are kept, where building from a C string would stop at the
// first one.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(static_cast<char>(v));
    return out;
}

}  // namespace

// Each test opens a generated database in the window, runs a command with a list of scripted
// dialog answers, and then checks two things: the prompts the command showed, in order, and the
// document or files it left. A step "kind=answer" answers a dialog, "kind!" cancels it, and a bare
// "warning" or "critical" accepts a message box. An empty file name counts as a cancelled file
// dialog. Prompts pile up over several run() calls within a test.
class EditTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    void writeFile(const QString& name, const QByteArray& content) {
        writeFileBytes(dir_->file(name.toStdString()), Bytes(content.begin(), content.end()));
    }
    void run(const QString& action, const QStringList& steps) { runCommand(*window_, *prompter_, action, steps); }
    // The reference points into the window's own database, so fetch the record again after a
    // command and copy whatever has to outlive one.
    const Record& recordAt(int index) const { return window_->database().records.at(static_cast<std::size_t>(index)); }
    // The namespace is needed: inside the class the plain name finds this one-argument member and
    // hides the free function. The same holds for touchDocument() below.
    void selectRecords(const QList<int>& records) { testing::selectRecords(*window_, records); }
    void touchDocument() { editing::touchDocument(*window_, *prompter_); }

private slots:
    void init() {
        // Qt Test calls init() before and cleanup() after each data row, not just once per
        // function, so no row sees the edits of the one before. cleanup() also runs when a check
        // has failed and the test returned early.
        setUpWindow();
    }
    void cleanup() { tearDownWindow(); }

    // --- Add record ---

    void addRecordGid_data() {
        // The rule behind the rows: a lower-case "0x" means hex, anything else is read as decimal,
        // and the value has to fit 32 bits. So "007" is 7, "0x1f" is 31, and 4294967295
        // (0xFFFFFFFF) is the largest gid. "0X10" fails because its X is not a decimal digit. The
        // gid of an invalid row is not compared.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<uint>("gid");
        QTest::newRow("decimal") << "42" << true << 42u;
        QTest::newRow("decimal zero") << "0" << true << 0u;
        QTest::newRow("decimal with leading zeros") << "007" << true << 7u;
        QTest::newRow("hex, upper-case digits") << "0x2A" << true << 42u;
        QTest::newRow("surrounding spaces") << "  0x1f  " << true << 31u;
        QTest::newRow("largest hex") << "0xFFFFFFFF" << true << 4294967295u;
        QTest::newRow("largest decimal") << "4294967295" << true << 4294967295u;
        QTest::newRow("prefix alone") << "0x" << false << 0u;
        QTest::newRow("one above 32 bits") << "4294967296" << false << 0u;
        QTest::newRow("hex above 32 bits") << "0x100000000" << false << 0u;
        QTest::newRow("upper-case X read as decimal") << "0X10" << false << 0u;
        QTest::newRow("hex digits without prefix") << "1f" << false << 0u;
        QTest::newRow("prefix twice") << "0x0x10" << false << 0u;
        QTest::newRow("negative") << "-1" << false << 0u;
        QTest::newRow("plus sign") << "+5" << false << 0u;
        QTest::newRow("inner space") << "1 2" << false << 0u;
    }
    void addRecordGid() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(uint, gid);
        open(threeRecords());
        const DocumentState before = stateOf(*window_);

        // A valid gid leads on to the type and file dialogs. An invalid one ends the command with
        // a warning straight after the first dialog, so its script has no further answers.
        if (valid)
            run(kAdd, {"text=" + text, "item=binary (b)", "openFileName="});
        else
            run(kAdd, {"text=" + text, "warning"});

        const Prompt ask = prompter_->prompts.first();
        QCOMPARE(ask.title, QStringLiteral("Add record"));
        QCOMPARE(ask.text, QStringLiteral("GID (decimal or 0x-hex):"));
        QCOMPARE(ask.initial, QStringLiteral("0x"));
        if (!valid) {
            const Prompt warning = prompter_->prompts.last();
            QCOMPARE(warning.title, QStringLiteral("Add record"));
            QCOMPARE(warning.text, QStringLiteral("Invalid GID."));
            QVERIFY(stateOf(*window_) == before);
            return;
        }
        QCOMPARE(window_->database().records.size(), 4u);
        // The new record goes to the end, at idx 3 after the three existing ones, and becomes the
        // current one. The cancelled file dialog does not cancel the command: the record is made
        // with an empty payload.
        QCOMPARE(recordAt(3).gid, std::uint32_t(gid));
        QCOMPARE(recordAt(3).flags, std::uint16_t('b'));
        QCOMPARE(recordAt(3).payload.size(), 0u);
        QCOMPARE(currentRecord(*window_), 3);
        QVERIFY(window_->isModified());
        QCOMPARE(window_->windowTitle(), QStringLiteral("*main.idx - Tallowmere"));
    }

    void addRecordTypeAndData_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("dataSteps");
        QTest::addColumn<char>("letter");
        QTest::addColumn<QByteArray>("payload");
        // Qt Test fills the table before init() runs for the row, so the path of the test's folder
        // cannot be written here. The test puts it in place of the '@'.
        const QString dataFile = QStringLiteral("openFileName=@data.bin");
        QTest::newRow("atoms from a file") << "atoms (a)" << QStringList{dataFile} << 'a' << bytes({0, 0x4d, 0});
        QTest::newRow("binary from a file") << "binary (b)" << QStringList{dataFile} << 'b' << bytes({0, 0x4d, 0});
        QTest::newRow("list, dialog cancelled: empty") << "list (l)" << QStringList{"openFileName="} << 'l'
                                                       << QByteArray();
        // The payload is longer than the text: the five characters of the word take six bytes,
        // because U+00E9 is stored as c3 a9.
        QTest::newRow("text as UTF-8") << "text (t)" << QStringList{QStringLiteral("multiLineText=h\u00e9llo")} << 't'
                                       << QByteArray("h\xc3\xa9llo");
        QTest::newRow("empty text") << "text (t)" << QStringList{"multiLineText="} << 't' << QByteArray();
    }
    void addRecordTypeAndData() {
        QFETCH(QString, choice);
        QFETCH(QStringList, dataSteps);
        QFETCH(char, letter);
        QFETCH(QByteArray, payload);
        open(threeRecords());
        writeFile(QStringLiteral("data.bin"), bytes({0, 0x4d, 0}));
        // This turns "@data.bin" into the full path of the file just written. It relies on
        // pathOf() of an empty name ending in a separator, since none is added here.
        for (QString& step : dataSteps) step.replace(QLatin1Char('@'), pathOf(QString()));

        run(kAdd, QStringList{"text=500", "item=" + choice} + dataSteps);

        // The prompts come in a fixed order: gid at 0, type at 1, data at 2. The type dialog
        // starts at item 3, binary. The third prompt depends on the type: text asks for multi-line
        // input, the other types ask for a file.
        const Prompt type = prompter_->prompts.at(1);
        QCOMPARE(type.title, QStringLiteral("Add record"));
        QCOMPARE(type.text, QStringLiteral("Type:"));
        QCOMPARE(type.items, (QStringList{"atoms (a)", "picture (p)", "text (t)", "binary (b)", "list (l)"}));
        QCOMPARE(type.current, 3);
        const Prompt data = prompter_->prompts.at(2);
        if (letter == 't') {
            QCOMPARE(data.text, QStringLiteral("Text:"));
            QCOMPARE(data.initial, QString());
        } else {
            QCOMPARE(data.title, QStringLiteral("Record data (cancel for empty)"));
            QCOMPARE(data.filter, QString());
        }
        QCOMPARE(window_->database().records.size(), 4u);
        QCOMPARE(recordAt(3).gid, 500u);
        QCOMPARE(recordAt(3).flags, std::uint16_t(letter));
        QCOMPARE(storedPayload(*window_, 3), payload);
        QCOMPARE(recordAt(3).length, std::uint32_t(payload.size()));
        QVERIFY(window_->isModified());
    }

    void addRecordOverExistingGid_data() {
        // The answer No is tried on an untouched document and on one that already has an edit, so
        // that refusing can be seen to leave either of them as it was.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("modifiedBefore");
        QTest::newRow("Yes") << "Yes" << false;
        QTest::newRow("No, document unchanged") << "No" << false;
        QTest::newRow("No, document already modified") << "No" << true;
    }
    void addRecordOverExistingGid() {
        QFETCH(QString, answer);
        QFETCH(bool, modifiedBefore);
        open(threeRecords());
        if (modifiedBefore) touchDocument();
        const DocumentState before = stateOf(*window_);

        // gid 11 is a coded binary record; the text type chosen here is not applied to it.
        run(kAdd, {"text=0xb", "item=text (t)", QStringLiteral("multiLineText=h\u00e9llo"), "question=" + answer});

        // The question comes last, after the type and the data have been given, so a No at this
        // point throws away input that is already complete.
        const Prompt question = prompter_->prompts.last();
        QCOMPARE(question.title, QStringLiteral("Add record"));
        QCOMPARE(question.text, QStringLiteral("GID 0x0000000b already exists (idx 1). Replace its data?\n\n"
                                               "The record is stored coded; the file is taken as its decoded content."));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        if (answer == QLatin1String("No")) {
            QVERIFY(stateOf(*window_) == before);
            return;
        }
        // The count stays at three: the data goes into the existing record at idx 1 and nothing is
        // appended. That record keeps its coded binary flags even though the text type was chosen.
        QCOMPARE(window_->database().records.size(), 3u);
        QCOMPARE(recordAt(1).flags, std::uint16_t(kFlagEnc | 'b'));
        // The text is the record's decoded content: stored coded, it decodes to the UTF-8 bytes.
        const Bytes decoded = decodedPayload(recordAt(1));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(decoded.data()), static_cast<qsizetype>(decoded.size())),
                 QByteArray("h\xc3\xa9llo"));
        QVERIFY(storedPayload(*window_, 1) != QByteArray("h\xc3\xa9llo"));
        // The length counts UTF-8 bytes, not characters: one for h, two for U+00E9 and three for
        // "llo". Coding the payload does not change its length.
        QCOMPARE(recordAt(1).length, 6u);
        QCOMPARE(currentRecord(*window_), 1);
        QVERIFY(window_->isModified());
    }

    // Every Cancel before the record is made leaves the document as it was.
    void addRecordCancelled_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("gid dialog") << QStringList{"text!"};
        // A gid of nothing but spaces counts as a cancel, not as an invalid number, so no warning
        // step follows it.
        QTest::newRow("blank gid") << QStringList{"text=   "};
        QTest::newRow("type dialog") << QStringList{"text=77", "item!"};
        QTest::newRow("text dialog") << QStringList{"text=77", "item=text (t)", "multiLineText!"};
    }
    void addRecordCancelled() {
        QFETCH(QStringList, steps);
        open(threeRecords());
        const DocumentState before = stateOf(*window_);
        run(kAdd, steps);
        // As many prompts as steps means that the cancelled dialog was the last one: no further
        // dialog and no message box came after it.
        QCOMPARE(prompter_->prompts.size(), steps.size());
        QVERIFY(stateOf(*window_) == before);
    }

    // --- Delete record ---

    void deleteRecord_data() {
        // After a deletion the current record keeps its index if a record still has it, otherwise
        // it becomes the new last one. Deleting idx 1 of three leaves 1 current, now gid 12;
        // deleting idx 2 leaves 1, since two records remain. With No, nothing moves.
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<GidList>("gidsAfter");
        QTest::addColumn<int>("currentAfter");
        QTest::newRow("last of three") << 2 << "Yes" << "Delete record idx 2 (gid 0x0000000c)?" << GidList{10, 11} << 1;
        QTest::newRow("middle: the next moves in") << 1 << "Yes" << "Delete record idx 1 (gid 0x0000000b)?"
                                                   << GidList{10, 12} << 1;
        QTest::newRow("first") << 0 << "Yes" << "Delete record idx 0 (gid 0x0000000a)?" << GidList{11, 12} << 0;
        QTest::newRow("answered No") << 2 << "No" << "Delete record idx 2 (gid 0x0000000c)?" << GidList{10, 11, 12}
                                     << 2;
    }
    void deleteRecord() {
        QFETCH(int, selected);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(GidList, gidsAfter);
        QFETCH(int, currentAfter);
        open(threeRecords());
        selectRecord(*window_, selected);

        run(kDelete, {"question=" + answer});

        QCOMPARE(prompter_->prompts.first().title, QStringLiteral("Delete record"));
        QCOMPARE(prompter_->prompts.first().text, question);
        QCOMPARE(gidsOf(window_->database()), gidsAfter);
        QCOMPARE(currentRecord(*window_), currentAfter);
        QCOMPARE(window_->isModified(), answer == QLatin1String("Yes"));
    }

    void deleteOnlyRecordSelectsNothing() {
        // No row is selected before the command, so this also relies on the only record being
        // current as soon as the file is open.
        open(FileBuilder().record(rec(5, 't', "alone")));
        run(kDelete, {"question=Yes"});
        QVERIFY(window_->database().records.empty());
        QCOMPARE(currentRecord(*window_), -1);
        QVERIFY(window_->tableView()->selectionModel()->selectedRows().isEmpty());
        QVERIFY(window_->isModified());
        // Nothing is current any more, so the record commands have nothing to act on.
        run(kDelete, {});
        // Still the one prompt from the first deletion: the second command asked nothing. The list
        // is not cleared between the two runs, which is why the expected count is 1 and not 0.
        QCOMPARE(prompter_->prompts.size(), 1);
    }

    // Under a sort the command acts on the record the current row shows, not on the row number.
    void deleteFollowsTheSortOrder() {
        open(threeRecords());
        // Descending gids are 12, 11, 10, so rows 0, 1, 2 show records 2, 1, 0. Row 2 is therefore
        // record 0 with gid 10; a command that took the row number for the index would delete gid
        // 12 instead.
        window_->tableView()->sortByColumn(1, Qt::DescendingOrder);  // gid, descending
        QCOMPARE(shownRecords(*window_), (QList<int>{2, 1, 0}));
        window_->tableView()->selectRow(2);
        run(kDelete, {"question=Yes"});
        QCOMPARE(prompter_->prompts.first().text, QStringLiteral("Delete record idx 0 (gid 0x0000000a)?"));
        QCOMPARE(gidsOf(window_->database()), (GidList{11, 12}));
    }

    // --- Edit flags ---

    void editFlags_data() {
        // The answer is read as hex with or without "0x", so "0470" is 0x0470 and not a decimal or
        // octal number. That word is 'p' (0x70) with bit 10, del. "10000" is 65536, one more than
        // 16 bits hold. Invalid rows carry 0x0262 as the result because the record keeps its old
        // word.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("flags");
        QTest::newRow("picture with del") << "0x0470" << true << 0x0470;
        QTest::newRow("without prefix") << "0470" << true << 0x0470;
        QTest::newRow("surrounding spaces") << "  0x0162 " << true << 0x0162;
        QTest::newRow("upper-case digits") << "FFFF" << true << 0xFFFF;
        QTest::newRow("short") << "0x74" << true << 0x74;
        QTest::newRow("unchanged word still marks modified") << "0x0262" << true << 0x0262;
        QTest::newRow("above 16 bits") << "10000" << false << 0x0262;
        QTest::newRow("above 16 bits with prefix") << "0x10000" << false << 0x0262;
        QTest::newRow("empty") << "" << false << 0x0262;
        QTest::newRow("prefix alone") << "0x" << false << 0x0262;
        QTest::newRow("upper-case X kept") << "0X10" << false << 0x0262;
        QTest::newRow("prefix twice") << "0x0x10" << false << 0x0262;
        QTest::newRow("not hex") << "12g4" << false << 0x0262;
        QTest::newRow("negative") << "-1" << false << 0x0262;
    }
    void editFlags() {
        QFETCH(QString, answer);
        QFETCH(bool, valid);
        QFETCH(int, flags);
        open(threeRecords());
        selectRecord(*window_, 1);

        run(kFlags, valid ? QStringList{"text=" + answer} : QStringList{"text=" + answer, "warning"});

        const Prompt ask = prompter_->prompts.first();
        QCOMPARE(ask.title, QStringLiteral("Edit flags"));
        QCOMPARE(ask.text, QStringLiteral("Flags word (hex) for record idx 1 (gid 0x0000000b).\nLow byte = type char; bits 8-13 = "
                                          "comp/enc/del/exp/dod/perm."));
        QCOMPARE(ask.initial, QStringLiteral("0x0262"));
        if (!valid) {
            QCOMPARE(prompter_->prompts.last().title, QStringLiteral("Edit flags"));
            QCOMPARE(prompter_->prompts.last().text, QStringLiteral("Invalid hex value."));
        }
        QCOMPARE(int(recordAt(1).flags), flags);
        // A valid answer marks the document modified even if the word is the same as before, which
        // the row "0x0262" covers. A refused answer leaves the mark off.
        QCOMPARE(window_->isModified(), valid);
        QCOMPARE(currentRecord(*window_), 1);
    }

    void editFlagsCancelled() {
        open(threeRecords());
        const DocumentState before = stateOf(*window_);
        run(kFlags, {"text!"});
        QVERIFY(stateOf(*window_) == before);
    }

    // --- Replace data ---

    // The file is the record's content as Export data writes it: a coded record codes it.
    void replaceDataTakesTheFileAsDecodedContent_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("plain record: stored as it is")
            << 0 << QStringLiteral("Replace data of record idx 0 (gid 0x0000000a) from file") << bytes({9, 8, 7, 6});
        // Coding is an XOR of each byte with kEncMask, so the file byte 9 is stored as 9 ^
        // kEncMask, and applying the mask again gives 9 back. Using the constant here keeps the
        // expected bytes tied to the coding.
        QTest::newRow("coded record: coded on the way in")
            << 1
            << QStringLiteral("Replace data of record idx 1 (gid 0x0000000b) from file. The record is stored coded; "
                              "the file is taken as its decoded content.")
            << bytes({9 ^ kEncMask, 8 ^ kEncMask, 7 ^ kEncMask, 6 ^ kEncMask});
    }
    void replaceDataTakesTheFileAsDecodedContent() {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(QByteArray, stored);
        open(threeRecords());
        // Copied by value before the command, because the record itself is about to change.
        // Replacing the data must not touch the flags.
        const std::uint16_t flags = recordAt(index).flags;
        writeFile(QStringLiteral("new.bin"), bytes({9, 8, 7, 6}));
        selectRecord(*window_, index);

        run(kReplace, {"openFileName=" + pathOf("new.bin")});

        const Prompt ask = prompter_->prompts.first();
        QCOMPARE(ask.title, caption);
        QCOMPARE(ask.filter, QString());
        // Both views are checked: the stored bytes show whether the coding was applied, and the
        // decoded bytes further down show that the content of the file comes back from them.
        QCOMPARE(storedPayload(*window_, index), stored);
        const Bytes decoded = decodedPayload(recordAt(index));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(decoded.data()), static_cast<qsizetype>(decoded.size())),
                 bytes({9, 8, 7, 6}));
        QCOMPARE(recordAt(index).flags, flags);
        QCOMPARE(recordAt(index).length, 4u);
        QCOMPARE(currentRecord(*window_), index);
        QVERIFY(window_->isModified());
    }

    void replaceDataCancelled() {
        open(threeRecords());
        const DocumentState before = stateOf(*window_);
        run(kReplace, {"openFileName="});
        QVERIFY(stateOf(*window_) == before);
    }

    // --- Data files, for Add record and Replace data alike ---

    // A data file that cannot be a record's data gets a box naming it with the reason and
    // leaves the document as it was. A device or a pipe is refused before anything is read:
    // neither may hold the window or fill its memory. Should a read wait on the pipe after all,
    // a watchdog opens the pipe's other end after ten seconds, so the test fails, not hangs.
    void unreadableDataFiles_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("chosen");  // a name in the test's folder, or an absolute path
        QTest::addColumn<QString>("reason");
        const QString notAFile =
            QStringLiteral("It is not a regular file (a device, a pipe or a socket), so it cannot be a record's data.");
        // Both commands get the same five rows, because they have to refuse the same files with
        // the same reasons. For a missing file and for a folder the expected reason comes from
        // strerror(), so it follows the wording of the system the test runs on.
        for (const char* command : {"add", "replace"}) {
            QTest::addRow("%s: file missing", command)
                << command << "missing.bin" << QString::fromLocal8Bit(std::strerror(ENOENT));
            QTest::addRow("%s: a folder", command) << command << "folder" << QString::fromLocal8Bit(std::strerror(EISDIR));
            QTest::addRow("%s: a device that never ends", command) << command << "/dev/zero" << notAFile;
            QTest::addRow("%s: a pipe with no writer", command) << command << "pipe" << notAFile;
            QTest::addRow("%s: one byte more than a record can hold", command)
                << command << "huge.bin" << QStringLiteral("It is larger than a record can hold (4294967295 bytes).");
        }
    }
    void unreadableDataFiles() {
        QFETCH(QString, command);
        QFETCH(QString, chosen);
        QFETCH(QString, reason);
        open(threeRecords());
        // An absolute name such as /dev/zero is used as it is; other names are placed in the
        // test's folder. The folder, the pipe and the large file are created below only for their
        // own rows, and "missing.bin" is not created at all.
        const QString path = chosen.startsWith(QLatin1Char('/')) ? chosen : pathOf(chosen);
        if (chosen == QLatin1String("folder")) QVERIFY(QDir().mkdir(path));
#ifdef Q_OS_WIN
        if (chosen == QLatin1String("pipe") || chosen.startsWith(QLatin1Char('/')))
            QSKIP("a FIFO and /dev/zero are POSIX special files; Windows has no such names");
#else
        // Optional, because only the pipe row needs the thread. It is declared outside the if so
        // that it lives until the command has finished.
        std::optional<PipeWatchdog> watchdog;
        if (chosen == QLatin1String("pipe")) {
            // The pipe has to exist before the watchdog and the command get its name. Nobody opens
            // its writing end, so a plain blocking open for reading would wait here.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
            watchdog.emplace(path);
        }
#endif
        if (chosen == QLatin1String("huge.bin")) {  // sparse: refused by its size, never read
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // 1 << 32 is 4294967296, one byte more than the 4294967295 a record can hold. The
            // shift has to be done in 64 bits, since shifting a 32-bit int by 32 is undefined.
            QVERIFY(huge.resize(qint64{1} << 32));
        }
        selectRecord(*window_, 1);
        // Taken after the selection and the preparation of the files, so that neither can show up
        // as a change made by the command.
        const DocumentState before = stateOf(*window_);

        if (command == QLatin1String("add"))
            run(kAdd, {"text=500", "item=binary (b)", "openFileName=" + path, "warning"});
        else
            run(kReplace, {"openFileName=" + path, "warning"});

#ifndef Q_OS_WIN
        // Checked before the message box, so that a wait on the pipe is reported as what it is.
        // stop() also ends the thread here.
        if (watchdog) QVERIFY2(!watchdog->stop(), "the window waited on a pipe with no writer");
#endif
        const Prompt box = prompter_->prompts.last();
        QCOMPARE(box.title, command == QLatin1String("add") ? QStringLiteral("Add record") : QStringLiteral("Replace data"));
        QCOMPARE(box.text, QStringLiteral("Cannot read %1:\n%2").arg(path, reason));
        QVERIFY(stateOf(*window_) == before);
        QVERIFY(!window_->isModified());
    }

    // The name reaches the system as the bytes the dialog gave, even when they are not UTF-8.
    void dataFileNamedInBytesThatAreNotUtf8_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("add") << "add";
        QTest::newRow("replace") << "replace";
    }
    void dataFileNamedInBytesThatAreNotUtf8() {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps names in UTF-16: no name there is bytes that are not UTF-8");
#endif
        QFETCH(QString, command);
        open(threeRecords());
        // The bytes ff and fe do not occur in valid UTF-8. The name is put together as bytes
        // because a QString could not hold these two as ordinary text.
        const QByteArray name = fileNameBytes(pathOf(QStringLiteral("data"))) + QByteArray("\xff\xfe.bin");
        const QByteArray content = bytes({5, 0, 0xff, 7});
        {
            // The C library takes the name as raw bytes, so the file is created without going
            // through the conversion that the test is about.
            std::FILE* f = std::fopen(name.constData(), "wb");
            QVERIFY(f != nullptr);
            QCOMPARE(std::fwrite(content.constData(), 1, static_cast<std::size_t>(content.size()), f),
                     static_cast<std::size_t>(content.size()));
            // Closing is checked as well, since buffered data may reach the file only at this
            // point.
            QCOMPARE(std::fclose(f), 0);
        }
        const QString path = fileNameFromBytes(name);
        // Guards the test itself: if the path did not carry the odd bytes, the rest would pass
        // without proving anything.
        QVERIFY(hasKeptBytes(path));

        if (command == QLatin1String("add")) {
            run(kAdd, {"text=500", "item=binary (b)", "openFileName=" + path});
            QCOMPARE(window_->database().records.size(), 4u);
            QCOMPARE(storedPayload(*window_, 3), content);
        } else {
            // Record 2 is the picture, which is not coded, so its stored bytes can be compared
            // with the file directly. Record 1 would hold them coded.
            selectRecord(*window_, 2);
            run(kReplace, {"openFileName=" + path});
            QCOMPARE(storedPayload(*window_, 2), content);
        }
        QVERIFY(window_->isModified());
    }

    // --- Export data ---

    void exportDataWritesDecodedBytes_data() {
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("text") << 0 << "rec_gid0000000a_text.bin" << QByteArray("ten");
        QTest::newRow("coded binary: decoded") << 1 << "rec_gid0000000b_binary.bin" << bytes({1, 2, 3});
        QTest::newRow("picture") << 2 << "rec_gid0000000c_picture.bin" << bytes({0x89, 'P', 'N', 'G'});
    }
    void exportDataWritesDecodedBytes() {
        QFETCH(int, record);
        QFETCH(QString, proposed);
        QFETCH(QByteArray, written);
        open(threeRecords());
        selectRecord(*window_, record);
        const DocumentState before = stateOf(*window_);
        // A longer file already there is replaced entirely.
        writeFile(QStringLiteral("out.bin"), QByteArray(100, 'x'));

        run(kExportData, {"saveFileName=" + pathOf("out.bin")});

        const Prompt ask = prompter_->prompts.first();
        QCOMPARE(ask.title, QStringLiteral("Export record payload"));
        // Proposed in the open database's folder, not the program's working folder.
        QCOMPARE(ask.dir, pathOf(proposed));
        QCOMPARE(ask.filter, QString());
        // The file held 100 bytes before and now has three or four, so this also shows that no
        // tail of the old content is left.
        QCOMPARE(fileContent(pathOf("out.bin")), written);
        QCOMPARE(statusMessage(*window_), QStringLiteral("Exported out.bin"));
        QVERIFY(stateOf(*window_) == before);
    }

    // The proposal stays a plain file name, whatever the type letter in the file is.
    void exportDataProposedName_data() {
        // The name is made from the gid as eight hex digits and the type from the low byte of the
        // flags, so kFlagDel has no effect on it. An unknown letter appears in quotes and an
        // unprintable one as hex. Slash, backslash and colon become an underscore, since they have
        // a meaning of their own in paths.
        QTest::addColumn<uint>("gid");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("picture") << 42u << int('p') << "rec_gid0000002a_picture.bin";
        QTest::newRow("atoms, flag bits ignored") << 0xdeadbeefu << (kFlagDel | 'a') << "rec_giddeadbeef_atoms.bin";
        QTest::newRow("list") << 1u << int('l') << "rec_gid00000001_list.bin";
        QTest::newRow("unknown printable letter") << 1u << int('Z') << "rec_gid00000001_'Z'.bin";
        QTest::newRow("unprintable letter") << 1u << 0x01 << "rec_gid00000001_0x1.bin";
        QTest::newRow("slash") << 1u << int('/') << "rec_gid00000001_'_'.bin";
        QTest::newRow("backslash") << 1u << int('\\') << "rec_gid00000001_'_'.bin";
        QTest::newRow("colon") << 1u << int(':') << "rec_gid00000001_'_'.bin";
    }
    void exportDataProposedName() {
        QFETCH(uint, gid);
        QFETCH(int, flags);
        QFETCH(QString, proposed);
        RecordSpec record = rec(gid, 'b', "x");
        // Overwrites the whole word that rec() made from the letter, so that a row can set flag
        // bits and odd type bytes too.
        record.flags = static_cast<std::uint16_t>(flags);
        open(FileBuilder().record(record));
        run(kExportData, {"saveFileName="});
        // fileName() returns what follows the last slash. If the slash row let its letter through,
        // the result would be cut down to "'.bin" and the comparison would fail.
        QCOMPARE(QFileInfo(prompter_->prompts.first().dir).fileName(), proposed);
        QVERIFY(!window_->isModified());
    }

    void exportReplaceExportRoundTrip() {
        open(threeRecords());
        selectRecord(*window_, 1);
        run(kExportData, {"saveFileName=" + pathOf("first.bin")});
        QCOMPARE(fileContent(pathOf("first.bin")), bytes({1, 2, 3}));

        // The decoded bytes go back in as the record's content: the round trip is an identity.
        const QByteArray storedBefore = storedPayload(*window_, 1);
        run(kReplace, {"openFileName=" + pathOf("first.bin")});
        // This comparison alone would also hold if both directions left out the coding. The checks
        // of the two exported files against the plain bytes 1, 2, 3 rule that out.
        QCOMPARE(storedPayload(*window_, 1), storedBefore);
        run(kExportData, {"saveFileName=" + pathOf("second.bin")});
        QCOMPARE(fileContent(pathOf("second.bin")), bytes({1, 2, 3}));
    }

    void exportDataCannotWrite_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder missing") << "nowhere/out.bin";
        QTest::newRow("a folder") << "folder";
    }
    void exportDataCannotWrite() {
        QFETCH(QString, target);
        open(threeRecords());
        QVERIFY(QDir(pathOf(QString())).mkdir(QStringLiteral("folder")));
        const QString path = pathOf(target);
        // Listed after the folder has been made and before the command runs, so a partial or
        // temporary file left by the failed export would show up as a difference.
        const QStringList filesBefore = QDir(pathOf(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        run(kExportData, {"saveFileName=" + path, "warning"});

        QCOMPARE(prompter_->prompts.last().title, QStringLiteral("Export data"));
        QCOMPARE(prompter_->prompts.last().text, "Cannot write " + path);
        QCOMPARE(QDir(pathOf(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
        QVERIFY(QDir(pathOf("folder")).isEmpty());
        QCOMPARE(statusMessage(*window_), QString());
    }

    // --- Export records to .idx ---

    void exportRangeDefaults_data() {
        // The dialogs propose the lowest and the highest selected index, or the whole database
        // when nothing is selected. The last index is never proposed below the first one answered:
        // with 5, 9 and 7 selected and 10 answered, the proposal is 10 and not 9, and the label
        // starts at 10 too.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("firstDefault");
        QTest::addColumn<int>("firstAnswer");
        QTest::addColumn<int>("lastDefault");
        QTest::addColumn<QString>("lastLabel");
        QTest::newRow("no selection") << QList<int>{} << 0 << 0 << 11 << QStringLiteral("Last record index (0 \u2013 11):");
        QTest::newRow("rows of 5, 9 and 7") << QList<int>{5, 9, 7} << 5 << 5 << 9
                                           << QStringLiteral("Last record index (5 \u2013 11):");
        QTest::newRow("one row") << QList<int>{3} << 3 << 3 << 3 << QStringLiteral("Last record index (3 \u2013 11):");
        QTest::newRow("first answered beyond the selection")
            << QList<int>{5, 9, 7} << 5 << 10 << 10 << QStringLiteral("Last record index (10 \u2013 11):");
    }
    void exportRangeDefaults() {
        QFETCH(QList<int>, selected);
        QFETCH(int, firstDefault);
        QFETCH(int, firstAnswer);
        QFETCH(int, lastDefault);
        QFETCH(QString, lastLabel);
        open(twelveRecords());
        selectRecords(selected);
        // A selection with gaps first asks whether the range is meant.
        const int low = selected.isEmpty() ? 0 : *std::min_element(selected.begin(), selected.end());
        const int high = selected.isEmpty() ? 0 : *std::max_element(selected.begin(), selected.end());
        // A selection without gaps has as many rows as its span. For 5, 9 and 7 the span is 1 + 9
        // - 5 = 5 but only three rows are selected, so the command asks first.
        const bool gaps = selected.size() > 1 && selected.size() != 1 + high - low;
        // The second index dialog is cancelled: it has shown its proposal by then, and nothing
        // needs to be written.
        QStringList steps{QStringLiteral("integer=%1").arg(firstAnswer), "integer!"};
        if (gaps) steps.prepend(QStringLiteral("item=The range %1\u2013%2").arg(low).arg(high));

        run(kExportRange, steps);

        // Removes the extra question, so that the two index dialogs sit at 0 and 1 in rows with
        // and without gaps.
        if (gaps) QCOMPARE(prompter_->prompts.takeFirst().kind, QStringLiteral("item"));
        const Prompt first = prompter_->prompts.at(0);
        QCOMPARE(first.title, QStringLiteral("Export records"));
        QCOMPARE(first.text, QStringLiteral("First record index (0 \u2013 11):"));
        QCOMPARE(first.current, firstDefault);
        const Prompt last = prompter_->prompts.at(1);
        QCOMPARE(last.title, QStringLiteral("Export records"));
        QCOMPARE(last.text, lastLabel);
        QCOMPARE(last.current, lastDefault);
        QVERIFY(!window_->isModified());
    }

    void exportRangeWritesANewDatabase() {
        const QString mainPath = open(twelveRecords());
        const DocumentState before = stateOf(*window_);
        const QString out = pathOf("out.idx");

        run(kExportRange, {"integer=2", "integer=4", "saveFileName=" + out});

        const Prompt save = prompter_->prompts.last();
        QCOMPARE(save.title, QStringLiteral("Export records to .idx"));
        QCOMPARE(save.dir, pathOf("main-records-2-4.idx"));  // a new name beside the open file
        QCOMPARE(save.filter, kDbFilter);
        // Read back from disk with the core reader, so the check does not depend on what the
        // window reports.
        const Database written = loadDatabase(out.toStdString());
        QVERIFY(written.valid);
        QVERIFY(written.issues.empty());
        // Both ends of the range are included: 2 to 4 gives three records, gids 102 to 104. Record
        // 1 of the new file is therefore record 3 of the source.
        QCOMPARE(gidsOf(written), (GidList{102, 103, 104}));
        QCOMPARE(written.header, (std::array<std::uint32_t, 4>{7, 8, 9, 10}));
        QCOMPARE(written.records[1].payload.toBytes(), bytesOf("record 3"));
        QCOMPARE(statusMessage(*window_), QStringLiteral("Exported records 2\u20134 (3) to out.idx"));
        // There was no out.idx before, so there was nothing to back up.
        QVERIFY(backupsBeside(out).isEmpty());
        QVERIFY(stateOf(*window_) == before);
    }

    void exportRangeOverAnExistingFileBacksItUp() {
        open(twelveRecords());
        writeFile(QStringLiteral("out.idx"), QByteArray("old content"));
        const QString out = pathOf("out.idx");

        run(kExportRange, {"integer=11", "integer=11", "saveFileName=" + out});

        // Equal first and last indexes export a single record, here the last one. The old file is
        // not a database at all, yet its bytes are kept in the backup like those of a real one.
        QCOMPARE(gidsOf(loadDatabase(out.toStdString())), (GidList{111}));
        const QStringList backups = backupsBeside(out);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(fileContent(pathOf(backups.first())), QByteArray("old content"));
        QCOMPARE(statusMessage(*window_),
                 QStringLiteral("Exported records 11\u201311 (1) to out.idx  (backup: %1)").arg(backups.first()));
    }

    // Picking the open file asks first; replaced, it is reopened to show what it holds.
    void exportRangeOverTheOpenFile() {
        const QString mainPath = open(twelveRecords());
        // Read before the command, because afterwards this content exists only in the backup.
        const QByteArray original = fileContent(mainPath);

        run(kExportRange, {"integer=0", "integer=1", "saveFileName=" + mainPath, "question=Yes"});

        QCOMPARE(gidsOf(loadDatabase(mainPath.toStdString())), (GidList{100, 101}));
        const QStringList backups = backupsBeside(mainPath);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(fileContent(pathOf(backups.first())), original);
        QVERIFY(statusMessage(*window_).endsWith(QStringLiteral("  (backup: %1)").arg(backups.first())));
        // The window now shows the two exported records instead of the twelve it had, and as they
        // match the file the document is not modified.
        QCOMPARE(window_->database().records.size(), std::size_t{2});
        QVERIFY(!window_->isModified());
    }

    void exportRangeCannotWrite() {
        open(twelveRecords());
        const QString out = pathOf("nowhere/out.idx");
        run(kExportRange, {"integer=0", "integer=11", "saveFileName=" + out, "critical"});
        QCOMPARE(prompter_->prompts.last().title, QStringLiteral("Export records"));
#ifdef Q_OS_WIN
        // The reason is in the system's own words there, which vary with its language.
        const QString text = prompter_->prompts.last().text;
        // Only the shape is checked: the path comes first, a reason follows on the next line, and
        // the text does not end in a line break.
        QVERIFY2(text.startsWith("Could not write " + out + "\n") && !text.endsWith(QLatin1Char('\n')), qPrintable(text));
#else
        QCOMPARE(prompter_->prompts.last().text, "Could not write " + out + "\nNo such file or directory");
#endif
        QVERIFY(!QFileInfo::exists(out));
        QCOMPARE(statusMessage(*window_), QString());
    }

    void exportRangeCancelled_data() {
        // Each row answers one dialog more than the one before and cancels the next, so every
        // dialog of the command gets its turn. The save dialog is cancelled by an empty name.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("first index") << QStringList{"integer!"};
        QTest::newRow("last index") << QStringList{"integer=0", "integer!"};
        QTest::newRow("save dialog") << QStringList{"integer=0", "integer=3", "saveFileName="};
    }
    void exportRangeCancelled() {
        QFETCH(QStringList, steps);
        open(twelveRecords());
        run(kExportRange, steps);
        QCOMPARE(prompter_->prompts.size(), steps.size());
        // The opened database is still the only file in the folder, so a cancelled export leaves
        // neither an output nor a backup behind.
        QCOMPARE(QDir(pathOf(QString())).entryList(QDir::Files), QStringList{"main.idx"});
        QCOMPARE(statusMessage(*window_), QString());
    }

    // --- Commands whose needs are missing do nothing and show nothing ---

    void commandsWithoutTheirNeeds_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("action");
        // Add record is left out of this loop because it needs an open database but no records.
        // With nothing open it has to do nothing as well, so the next loop includes it.
        for (const QString& action : {kDelete, kFlags, kReplace, kExportData, kExportRange})
            QTest::newRow(qPrintable("empty database: " + action)) << "empty" << action;
        for (const QString& action : {kAdd, kDelete, kFlags, kReplace, kExportData, kExportRange})
            QTest::newRow(qPrintable("nothing open: " + action)) << "none" << action;
        QTest::newRow("open failed: add record") << "failed" << kAdd;
        QTest::newRow("open failed: export range") << "failed" << kExportRange;
    }
    void commandsWithoutTheirNeeds() {
        QFETCH(QString, document);
        QFETCH(QString, action);
        if (document == QLatin1String("empty")) {
            open(FileBuilder());
        } else if (document == QLatin1String("failed")) {
            // The failed open shows a warning of its own, which needs a scripted answer before the
            // command is tried.
            script(*prompter_, {"warning"});
            window_->openDatabase(pathOf("missing.idx"));
        }
        // Drops the warning from the failed open, so that the emptiness check below concerns the
        // command alone.
        prompter_->prompts.clear();
        const DocumentState before = stateOf(*window_);
        trigger(window_.get(), action);
        QVERIFY(prompter_->prompts.isEmpty());
        QVERIFY(stateOf(*window_) == before);
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The class has Q_OBJECT
// and is defined in a source file, so the generated moc code has to be included after it.
QTEST_MAIN(EditTest)
#include "tst_edit.moc"

// The window in the user's language. The program starts as under LANG=de_DE.UTF-8 and
// LANGUAGE=de, on a machine where that locale need not be generated: the window's texts and
// Qt's own are German, each choice in a dialog does what it does in English, and every menu
// keeps unique access keys in each language the window ships.

#include "app/window/appsettings.h"
#include "app/window/translations.h"
#include "core/reader.h"
#include "support_editing.h"
#include "support_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QTranslator>

#include <memory>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::testing::editing;
using namespace tallow::fixture;

namespace {

// What the start-up installed, set by main() before the tests run.
QString g_startLanguage;

// The German texts of the commands these tests pick from the menus.
const QString kAddDe = QStringLiteral("Datensatz &hinzuf\u00fcgen...");
// These menu texts keep their ampersands and trailing dots, since run() hands them over as the
// name of the command to pick. When a translation moves an access key, the constant has to move
// with it.
const QString kExportRangeDe = QStringLiteral("&Datens\u00e4tze als .idx exportieren...");
const QString kSaveAs40De = QStringLiteral("Als AOL &4.0 speichern (herabstufen)...");
// mergeAndHarvestTakeTheChosenPolicy() also compares its command with this text to tell a merge
// from a harvest.
const QString kMergeDe = QStringLiteral("&Mit Dateien zusammenf\u00fchren...");
const QString kHarvestDe = QStringLiteral("Inhalte einer neueren DB &holen...");

// Gids run from 100 to 103 in file order, so the record at position 2 has gid 102. The export test
// relies on this mapping when it selects by position and checks by gid.
FileBuilder fourRecords() {
    FileBuilder file;
    for (int i = 0; i < 4; ++i) file.record(rec(100 + i, 't', "record " + std::to_string(i)));
    return file;
}

// A newer client's database: an opaque binary record, which only "keep everything" carries
// into an AOL 4.0 copy, and a GIF in a binary record.
FileBuilder mixedFile() {
    // Gids 3 (deleted) and 4 (type 'x') reach neither copy. Keeping everything writes 1, 2 and 5,
    // harvesting writes 1 and 5, so gid 2 alone tells the two modes apart.
    return FileBuilder()
        .record(rec(1, 't', "one"))
        .record(rec(2, 'b', bytesOf({0, 1, 2})))
        .record(rec(3, 't', "gone").del())
        .record(rec(4, 'x', "?"))
        .record(rec(5, 'b', "GIF89a..."));
}

// Access keys of menu texts, lower-cased; "&&" is a literal ampersand.
QStringList accessKeys(const QStringList& texts) {
    // Texts without a marker add nothing, so the result can be shorter than the input. Repeated
    // keys stay in the list, which is what lets the caller find them with count().
    QStringList keys;
    for (QString text : texts) {
        // Literal ampersands have to go first, or indexOf() would stop at one of them. "Cut &&
        // &Paste" becomes "Cut  &Paste" and yields "p". The loop variable is a copy, so the
        // caller's list keeps its texts.
        text.replace(QStringLiteral("&&"), QString());
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        // An ampersand at the very end has no character after it and gives no key.
        if (at >= 0 && at + 1 < text.size()) keys << text.mid(at + 1, 1).toLower();
    }
    return keys;
}

}  // namespace

// Each scripted test names a command by its menu text and lists the answers to the dialogs it
// opens as "kind=answer" steps. It then checks the database, the written file or the recorded
// prompts.
class LanguagesTest : public ScriptedWindowTest {
    Q_OBJECT

    void run(const QString& action, const QStringList& steps) { runCommand(*window_, *prompter_, action, steps); }
    // Asks the window at each call, so a check made after a command sees the content that command
    // left behind.
    const Database& db() const { return window_->database(); }
    // The namespace is needed: this member hides the free function of the same name, and an
    // unqualified call would find the member again.
    void selectRecords(const QList<int>& records) { testing::selectRecords(*window_, records); }
    QString write(const QString& name, const FileBuilder& file) { return writeDatabase(*dir_, name, file); }

private slots:
    // Qt Test calls init() before and cleanup() after each data row, so a row does not build on
    // what the row before it did.
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void startsInTheUsersLanguage() {
        QCOMPARE(g_startLanguage, QStringLiteral("de"));
        QCOMPARE(w().menuBar()->actions().first()->text(), QStringLiteral("&Datei"));
        // Qt's own texts match: the standard buttons of every dialog.
        QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Discard | QDialogButtonBox::Cancel);
        // These two texts belong to Qt and not to the program, so they stay English if just the
        // program's own translation was installed.
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Speichern"));
    }

    // The first of the user's languages with a translation wins; English, the texts' own
    // language, ends the search. Only the files' presence counts here.
    void chooseTranslationTakesTheFirstLanguageWithOne_data() {
        // An empty "chosen" means that no translation is to be loaded and the English source texts
        // stay.
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("C locale") << QStringList{"C"} << "";
        QTest::newRow("English") << QStringList{"en-US", "en"} << "";
        // A German file exists, yet the result is empty: the search ends at en-GB and does not
        // reach de-DE.
        QTest::newRow("English before German") << QStringList{"en-GB", "de-DE"} << "";
        QTest::newRow("German of a region") << QStringList{"de-AT", "de"} << "de";
        // There is no Spanish file, so the search moves on to fr-FR, drops the region and finds
        // the French one. German comes later in the list and is not considered.
        QTest::newRow("untranslated language skipped") << QStringList{"es-ES", "fr-FR", "de-DE"} << "fr";
        QTest::newRow("only untranslated languages") << QStringList{"pt-BR", "it"} << "";
        QTest::newRow("no languages") << QStringList() << "";
    }
    void chooseTranslationTakesTheFirstLanguageWithOne() {
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, chosen);
        // The second folder holds the files, as an installed copy's shared data does.
        const QString missing = pathOf(QStringLiteral("no-such-folder"));
        const QString folder = pathOf(QStringLiteral("share"));
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : {"tallowmere_de.qm", "tallowmere_fr.qm"}) {
            QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
            // Opening for writing creates the file. It stays empty, which is enough because
            // chooseTranslation() returns a language and the test loads nothing.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(chooseTranslation(uiLanguages, {missing, folder}), chosen);
        // With just the missing folder the answer is empty for all rows, including those that list
        // German or French.
        QCOMPARE(chooseTranslation(uiLanguages, {missing}), QString());
    }

    void unsavedChangesPromptIsGerman() {
        open(fourRecords());
        selectRecord(w(), 0);
        // Enters the flags the record already has, as four hex digits: 0x74 is typed as 0x0074.
        // Accepting the dialog is enough to mark the document modified, which the prompt below
        // depends on.
        run(QStringLiteral("&Flags bearbeiten..."),
            {QStringLiteral("text=0x%1").arg(db().records.at(0).flags, 4, 16, QLatin1Char('0'))});
        QVERIFY(w().isModified());
        // Forgets the prompts of the flags command, so the list checked below holds just what
        // opening a file asked.
        prompter().prompts.clear();
        // The answer has to be scripted before the command is triggered, because the question
        // comes up while the command runs.
        prompter().button(QStringLiteral("question"), QMessageBox::Cancel);
        trigger(&w(), QStringLiteral("\u00d6&ffnen..."));
        const QList<Prompt> asked = prompter().ofKind(QStringLiteral("question"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Ungespeicherte \u00c4nderungen"));
        QCOMPARE(asked.first().text,
                 QStringLiteral("Diese Datenbank hat ungespeicherte \u00c4nderungen. Vor dem Fortfahren speichern?"));
        // Cancelling keeps the document and its unsaved change.
        QVERIFY(w().isModified());
    }

    // Each choice is taken by its place in the list: the German texts do what the English do.
    void addRecordTakesTheChosenType_data() {
        // The steps after the type choice differ: a text record asks for text, the other types ask
        // for a file. The empty "openFileName=" stands for no file chosen, and the record is still
        // expected to be added.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("dataSteps");
        QTest::addColumn<int>("type");
        QTest::newRow("atoms") << "Atome (a)" << QStringList{"openFileName="} << int('a');
        QTest::newRow("picture") << "Bild (p)" << QStringList{"openFileName="} << int('p');
        QTest::newRow("text") << "Text (t)" << QStringList{"multiLineText=hallo"} << int('t');
        QTest::newRow("binary") << QString::fromUtf8("bin\u00e4r (b)") << QStringList{"openFileName="} << int('b');
        QTest::newRow("list") << "Liste (l)" << QStringList{"openFileName="} << int('l');
    }
    void addRecordTakesTheChosenType() {
        QFETCH(QString, choice);
        QFETCH(QStringList, dataSteps);
        QFETCH(int, type);
        open(fourRecords());

        // The answers follow the order of the questions: gid, type, then data.
        run(kAddDe, QStringList{"text=500", "item=" + choice} + dataSteps);

        const Prompt ask = prompter().ofKind(QStringLiteral("item")).first();
        QCOMPARE(ask.items, (QStringList{"Atome (a)", "Bild (p)", "Text (t)", QString::fromUtf8("bin\u00e4r (b)"),
                                         "Liste (l)"}));
        // Position 3, counted from zero, is the binary type. The other four rows therefore have to
        // move away from the preselected entry to pass.
        QCOMPARE(ask.current, 3);
        QCOMPARE(db().records.size(), std::size_t(5));
        // The new record is looked for at the end, after the four that were there.
        QCOMPARE(db().records.back().gid, 500u);
        QCOMPARE(int(db().records.back().typeLetter()), type);
    }

    void exportRecordsTakesTheSelectionOrTheRange_data() {
        // Records 0 and 2 are selected, so record 1 separates the choices: the selection skips gid
        // 101, while the range includes it along with both ends.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("rangeSteps");
        QTest::addColumn<QList<std::uint32_t>>("written");
        QTest::newRow("the selected records")
            << QString::fromUtf8("Die 2 ausgew\u00e4hlten Datens\u00e4tze") << QStringList() << QList<std::uint32_t>{100, 102};
        QTest::newRow("the range") << QString::fromUtf8("Den Bereich 0\u20132") << QStringList{"integer=0", "integer=2"}
                                   << QList<std::uint32_t>{100, 101, 102};
    }
    void exportRecordsTakesTheSelectionOrTheRange() {
        QFETCH(QString, choice);
        QFETCH(QStringList, rangeSteps);
        QFETCH(QList<std::uint32_t>, written);
        open(fourRecords());
        selectRecords({0, 2});
        const QString out = pathOf("out.idx");

        run(kExportRangeDe, QStringList{"item=" + choice} + rangeSteps + QStringList{"saveFileName=" + out});

        // The selection row scripts no numbers, so this also checks that the two range questions
        // are left out when the selection is exported.
        QCOMPARE(prompter().ofKind(QStringLiteral("integer")).size(), rangeSteps.size());
        // Reads the file back from disk, so the check covers what was written and not what the
        // window holds.
        const Database copy = loadDatabase(out.toStdString());
        QVERIFY(copy.valid);
        QCOMPARE(gidsOf(copy), written);
    }

    void saveAs40TakesTheChosenMode_data() {
        // The two rows differ in gid 2, the opaque binary record. Gid 5 is in both copies because
        // its binary payload starts like a GIF.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QList<std::uint32_t>>("written");
        QTest::newRow("keep everything")
            << QString::fromUtf8("Alles behalten \u2014 Bin\u00e4rdaten unver\u00e4ndert mitnehmen (verlustfrei)")
            << QList<std::uint32_t>{1, 2, 5};
        QTest::newRow("harvest only")
            << QString::fromUtf8("Nur \u00fcbernehmen \u2014 undurchsichtige 8/9.x-Bin\u00e4rdaten weglassen (echtes Herabstufen)")
            << QList<std::uint32_t>{1, 5};
    }
    void saveAs40TakesTheChosenMode() {
        QFETCH(QString, choice);
        QFETCH(QList<std::uint32_t>, written);
        open(mixedFile());
        const QString out = pathOf("out40.idx");

        run(kSaveAs40De, {"item=" + choice, "saveFileName=" + out, "report"});

        const Database copy = loadDatabase(out.toStdString());
        QVERIFY(copy.valid);
        QCOMPARE(gidsOf(copy), written);
        QCOMPARE(prompter().ofKind(QStringLiteral("report")).first().title,
                 QStringLiteral("AOL-4.0-Kopie gespeichert"));
    }

    void mergeAndHarvestTakeTheChosenPolicy_data() {
        // The open file has "three" under gid 3 and the other file has "THREE", so the letter case
        // of the payload shows which side won.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QByteArray>("gid3");
        QTest::newRow("merge: first wins") << kMergeDe << "erste  (aktuelle + fr\u00fchere Dateien gewinnen)"
                                           << QByteArray("three");
        QTest::newRow("merge: last wins") << kMergeDe << QString::fromUtf8("letzte  (sp\u00e4tere Dateien \u00fcberschreiben)")
                                          << QByteArray("THREE");
        QTest::newRow("harvest: keep current")
            << kHarvestDe << QString::fromUtf8("aktuelle behalten (4.0-Datens\u00e4tze gewinnen bei Kollision)")
            << QByteArray("three");
        QTest::newRow("harvest: overwrite")
            << kHarvestDe << QString::fromUtf8("\u00fcberschreiben (\u00fcbernommene neuere Datens\u00e4tze gewinnen)")
            << QByteArray("THREE");
    }
    void mergeAndHarvestTakeTheChosenPolicy() {
        QFETCH(QString, command);
        QFETCH(QString, choice);
        QFETCH(QByteArray, gid3);
        open(FileBuilder().record(rec(1, 't', "one")).record(rec(3, 't', "three")));
        const QString other = write(QStringLiteral("other.idx"), FileBuilder().record(rec(3, 't', "THREE")));
        // Merging takes several files and harvesting takes one, so the two commands open different
        // file dialogs and need different steps.
        const QString pick = command == kMergeDe ? QStringLiteral("openFileNames=") : QStringLiteral("openFileName=");

        run(command, {pick + other, "item=" + choice, "report"});

        // Looked up by gid because the policy can change the order of the records. A negative
        // result means not found and has to be ruled out before the cast to an unsigned index.
        const std::int64_t at = findRecordByGid(db(), 3);
        QVERIFY(at >= 0);
        const Payload& payload = db().records[static_cast<std::size_t>(at)].payload;
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(payload.data()), static_cast<qsizetype>(payload.size())), gid3);
    }

    // Each language the window ships, loaded over the start-up one, keeps every menu usable
    // from the keyboard: no two items of one menu share an access key.
    void menusKeepUniqueAccessKeys_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("German") << "de";
        QTest::newRow("French") << "fr";
    }
    void menusKeepUniqueAccessKeys() {
        QFETCH(QString, language);
        auto translator = std::make_unique<QTranslator>();
        bool loaded = false;
        // Stops at the first folder that has the file. A further load() would discard what the
        // translator already holds, even when it finds nothing itself.
        for (const QString& folder : translationFolders())
            if (!loaded) loaded = translator->load(QStringLiteral("tallowmere_") + language, folder);
        QVERIFY2(loaded, qPrintable(language));
        // Qt asks the translator installed last first, so this one takes precedence over the
        // German one from start-up.
        QCoreApplication::installTranslator(translator.get());
        // Stored before the window is created, so that a recent file is there when its menus are
        // built. clearSettings() at the end removes it again.
        addRecentFile(QStringLiteral("/tmp/one.idx"));
        {
            // Created after the translator is installed, so that its texts come out in the row's
            // language. The enclosing block destroys the window before the translator is removed.
            MainWindow window(nullptr, nullptr);
            // The menu bar is checked like a menu, since its titles share one set of access keys.
            // findChildren() searches recursively and so brings in submenus too.
            QList<const QWidget*> menus{window.menuBar()};
            for (const QMenu* menu : window.findChildren<QMenu*>()) menus << menu;
            for (const QWidget* menu : menus) {
                QStringList texts;
                for (const QAction* action : menu->actions())
                    if (!action->isSeparator()) texts << action->text();
                const QStringList keys = accessKeys(texts);
                for (const QString& key : keys)
                    QVERIFY2(keys.count(key) == 1, qPrintable(QStringLiteral("'%1' is the access key of more than one of: ")
                                                                  .arg(key) + texts.join(QStringLiteral(" | "))));
            }
            // Proves that the row's language was in effect. Without this, the French row could
            // pass by checking the German start-up texts a second time.
            QCOMPARE(window.menuBar()->actions().first()->text(),
                     language == QLatin1String("de") ? QStringLiteral("&Datei") : QStringLiteral("&Fichier"));
        }
        QCoreApplication::removeTranslator(translator.get());
        clearSettings();
    }
};

// The user's language comes from the environment: set before the application reads it.
int main(int argc, char** argv) {
    // LC_ALL and LC_MESSAGES take precedence over LANG, so a value inherited from the caller's
    // shell would defeat the setting below.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "de_DE.UTF-8");
    qputenv("LANGUAGE", "de");
    QApplication app(argc, argv);
    // Needs the application object, and has to come before the first window is built in init().
    g_startLanguage = installTranslations(app);
    LanguagesTest test;
    // QTEST_MAIN would create the application itself and leave no place to set the environment
    // first, so its remaining steps are written out here.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languages.moc"

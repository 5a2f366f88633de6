// What the window remembers between runs: Open Recent, the last folder, the window's size
// and position, the splitter and the column widths the user set; and that everything works
// the same with no settings, or with settings that make no sense.

#include "app/window/appsettings.h"
#include "app/window/recordtablemodel.h"
#include "support_window.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

class SettingsTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    QString database(const QString& name) { return writeDatabase(*dir_, name, sampleFile()); }
    QStringList recentTexts() {
        QStringList texts;
        for (QAction* action : w().recentMenu()->actions())
            if (!action->isSeparator()) texts << action->text();
        return texts;
    }
    // A second window, as the next run of the program would make it.
    std::unique_ptr<MainWindow> nextRun() { return std::make_unique<MainWindow>(nullptr, prompter_.get()); }

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    // A file named "portable" beside the program moves the settings into an INI file there.
    void portableCopyKeepsItsSettingsBesideIt() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QCOMPARE(portableSettingsPath(folder.path()), QString());
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("portable")));
        QCOMPARE(portableSettingsPath(folder.path()), QString());  // a folder of that name is not the marker
        QVERIFY(QDir(folder.path()).rmdir(QStringLiteral("portable")));
        QFile marker(folder.filePath(QStringLiteral("portable")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        QCOMPARE(portableSettingsPath(folder.path()), folder.filePath(QStringLiteral("tallowmere.ini")));
    }

    void nothingRemembered() {
        QVERIFY(!w().restoreRememberedGeometry());
        QCOMPARE(recentTexts(), QStringList{"(none)"});
        QVERIFY(!w().recentMenu()->actions().first()->isEnabled());
        prompter().path(QStringLiteral("openFileName"), QString());
        trigger(&w(), QStringLiteral("&Open..."));
        QCOMPARE(prompter().prompts.last().dir, QString());
    }

    void settingsThatMakeNoSense() {
        auto settings = openSettings();
        settings->setValue(QStringLiteral("window/geometry"), QByteArray("not a geometry"));
        settings->setValue(QStringLiteral("window/splitter"), QByteArray("\x01\x02"));
        settings->setValue(QStringLiteral("table/columnWidths"), QStringLiteral("wide"));
        settings->setValue(QStringLiteral("files/recent"), 42);
        settings->sync();
        settings.reset();
        auto window = nextRun();
        QVERIFY(!window->restoreRememberedGeometry());
        window->show();
        window->openDatabase(database("a.idx"));
        QVERIFY(window->database().valid);
        QVERIFY(window->tableView()->columnWidth(RecordTableModel::ColFlags) > 40);
        QCOMPARE(recentFiles(), QStringList{window->filePath()});
    }

    void openRecent() {
        const QString a = database("a.idx");
        const QString b = database("b & c.idx");
        w().openDatabase(a);
        w().openDatabase(b);
        w().openDatabase(a);
        QCOMPARE(recentFiles(), (QStringList{a, b}));
        // Every window built afterwards offers them, newest first; '&' is no mnemonic.
        auto window = nextRun();
        QStringList texts;
        for (QAction* action : window->recentMenu()->actions())
            if (!action->isSeparator()) texts << action->text();
        // The menu shows the system's own separators.
        QCOMPARE(texts, (QStringList{"&1 " + QDir::toNativeSeparators(a),
                                     "&2 " + QDir::toNativeSeparators(b).replace("&", "&&"), "&Clear list"}));

        // Choosing one asks about unsaved edits first; Cancel keeps the document.
        WindowTestAccess::deleteRecord(w(), 0);
        prompter().button(QStringLiteral("question"), QMessageBox::Cancel);
        w().recentMenu()->actions().at(1)->trigger();
        QCOMPARE(w().filePath(), a);
        prompter().button(QStringLiteral("question"), QMessageBox::Discard);
        w().recentMenu()->actions().at(1)->trigger();
        QCOMPARE(w().filePath(), b);
        QCOMPARE(recentFiles().first(), b);

        trigger(&w(), QStringLiteral("&Clear list"));
        QCOMPARE(recentFiles(), QStringList());
        QCOMPARE(recentTexts(), QStringList{"(none)"});
    }

    void recentListIsBounded() {
        // Absolute names of files that need not exist ("/x" is relative to the drive on Windows).
        const auto name = [](int i) { return QDir::rootPath() + QStringLiteral("x/%1.idx").arg(i); };
        for (int i = 0; i < kMaxRecentFiles + 3; ++i) addRecentFile(name(i));
        addRecentFile(name(5));
        const QStringList files = recentFiles();
        QCOMPARE(files.size(), kMaxRecentFiles);
        QCOMPARE(files.first(), name(5));
        QCOMPARE(files.count(name(5)), 1);
        QCOMPARE(files.at(1), name(12));
    }

    void openStartsInTheLastFolder() {
        const QString path = database("a.idx");
        w().openDatabase(path);
        prompter().path(QStringLiteral("openFileName"), QString());
        trigger(&w(), QStringLiteral("&Open..."));
        QCOMPARE(prompter().prompts.last().dir, QFileInfo(path).absolutePath());
    }

    void layoutComesBack() {
        // Within the screen: a remembered window larger than the screen comes back smaller.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        w().resize(std::min(900, screen.width() - 60), std::min(600, screen.height() - 60));
        w().move(screen.left() + 40, screen.top() + 30);
        w().openDatabase(database("a.idx"));
        QTRY_VERIFY_WITH_TIMEOUT(w().splitter()->width() > 0, 5000);
        // The user drags the splitter handle and a column's edge.
        const QList<int> fitted = w().splitter()->sizes();
        QSplitterHandle* handle = w().splitter()->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip - QPoint(120, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(120, 0));
        const QList<int> splitterSizes = w().splitter()->sizes();
        QCOMPARE(splitterSizes.first(), fitted.first() - 120);
        w().tableView()->horizontalHeader()->resizeSection(RecordTableModel::ColFlags, 333);
        // Opening another file sizes the other columns again, not the one the user chose.
        w().openDatabase(database("b.idx"));
        QCOMPARE(w().tableView()->columnWidth(RecordTableModel::ColFlags), 333);
        QCOMPARE(w().splitter()->sizes(), splitterSizes);
        const QSize size = w().size();
        QVERIFY(w().close());

        auto window = nextRun();
        QVERIFY(window->restoreRememberedGeometry());
        window->show();
        QCOMPARE(window->size(), size);
        QCOMPARE(window->splitter()->sizes(), splitterSizes);
        window->openDatabase(database("c.idx"));
        QCOMPARE(window->tableView()->columnWidth(RecordTableModel::ColFlags), 333);
        QCOMPARE(window->splitter()->sizes(), splitterSizes);
    }
};

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"

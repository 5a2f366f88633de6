/*
 * Builds, drives and reads the real main window for the window tests. setUpWindow() clears the
 * settings, then makes the folder, the prompter and the window in that order; tearDownWindow()
 * releases them in reverse and only then judges what the prompter counted. The free functions
 * speak in database record indexes and turn them into view rows, or back, through the sort proxy,
 * so a test need not know how the table is sorted. A start-up hook moves the settings to a
 * temporary folder before the tests run.
 */
#include "support_window.h"

#include "app/window/recordtablemodel.h"

#include "app/window/appsettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QActionGroup>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

namespace tallow::testing {

using namespace tallow::fixture;

namespace {

// Every test program keeps its settings in a folder of its own, never in the user's. The
// settings are files there on every system: on Windows the native store is the registry,
// which no path setting moves.
void isolateSettings() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Static, so the folder lasts as long as the program; a plain local would delete it on return
    // while the settings still pointed there.
    static QTemporaryDir folder;
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, folder.path());
}
// Qt calls this while the application object is being made, so the paths are set before the first
// clearSettings() or window.
Q_COREAPP_STARTUP_FUNCTION(isolateSettings)

}  // namespace

void clearSettings() { openSettings()->clear(); }

void ScriptedWindowTest::setUpWindow() {
    clearSettings();
    dir_ = std::make_unique<TempDir>();
    prompter_ = std::make_unique<FakePrompter>();
    // The window holds a plain pointer to the prompter, so the prompter has to be made first and
    // released after it.
    window_ = std::make_unique<MainWindow>(nullptr, prompter_.get());
    window_->show();
}

QString ScriptedWindowTest::pathOf(const QString& name) const {
    return QDir::fromNativeSeparators(QString::fromStdString(dir_->file(name.toStdString())));
}

QString ScriptedWindowTest::open(const FileBuilder& file, const QString& name) {
    const QString path = writeDatabase(*dir_, name, file);
    window_->openDatabase(path);
    return path;
}

void ScriptedWindowTest::tearDownWindow() {
    // Read before the releases and compared after them: QCOMPARE returns on failure, which would
    // otherwise skip the resets. The prompter is null when set-up did not get that far.
    const int unexpected = prompter_ ? prompter_->unexpected : 0;
    const int unanswered = prompter_ ? prompter_->unanswered() : 0;
    window_.reset();
    prompter_.reset();
    dir_.reset();
    QCOMPARE(unexpected, 0);
    QCOMPARE(unanswered, 0);
}

QAction* findAction(QWidget* root, const QString& text) {
    for (QAction* action : root->findChildren<QAction*>())
        if (action->text() == text) return action;
    return nullptr;
}

void trigger(QWidget* root, const QString& text) {
    QAction* action = findAction(root, text);
    if (action == nullptr) {
        // qFail records the failure but does not leave the test function; only this helper
        // returns.
        QTest::qFail(qPrintable(QStringLiteral("no action ") + text), __FILE__, __LINE__);
        return;
    }
    action->trigger();
}

QString checkedSortAction(const MainWindow& window) {
    QAction* checked = window.sortGroup()->checkedAction();
    return checked == nullptr ? QString() : checked->text();
}

QList<int> shownRecords(const MainWindow& window) {
    QList<int> out;
    const QSortFilterProxyModel* proxy = window.sortProxy();
    // Rows the filter hides are not in the proxy, so their records are missing from the result.
    for (int row = 0; row < proxy->rowCount(); ++row)
        out.append(window.recordModel()->recordIndexAt(proxy->mapToSource(proxy->index(row, 0)).row()));
    return out;
}

void selectRecords(MainWindow& window, const QList<int>& records) {
    QItemSelectionModel* selection = window.tableView()->selectionModel();
    // Not clear(), which would drop the current index as well.
    selection->clearSelection();
    const QList<int> rows = shownRecords(window);
    for (int record : records)
        selection->select(window.sortProxy()->index(static_cast<int>(rows.indexOf(record)), 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int currentRecord(const MainWindow& window) {
    const QModelIndex current = window.tableView()->currentIndex();
    if (!current.isValid()) return -1;
    return window.recordModel()->recordIndexAt(window.sortProxy()->mapToSource(current).row());
}

void selectRecord(MainWindow& window, int index) {
    const QList<int> rows = shownRecords(window);
    const int row = static_cast<int>(rows.indexOf(index));
    if (row < 0) {
        QTest::qFail(qPrintable(QStringLiteral("record %1 is not listed").arg(index)), __FILE__, __LINE__);
        return;
    }
    // Through the selection model: selectRow would read the keyboard's modifiers, which
    // earlier simulated key clicks may have left held.
    window.tableView()->selectionModel()->setCurrentIndex(window.sortProxy()->index(row, 0),
                                                          QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
}

QString statusMessage(MainWindow& window) { return window.statusBar()->currentMessage(); }

QString writeDatabase(const TempDir& dir, const QString& name, const FileBuilder& file) {
    // The free pathOf(), not the method of ScriptedWindowTest, since this function is no member.
    const std::filesystem::path target = dir.path() / pathOf(name.toStdString());
    file.writeTo(target);
    return QDir::fromNativeSeparators(QString::fromStdString(utf8Of(target)));
}

// The numbers at the line ends are the database indexes that selectRecord() takes, so a record
// added in the middle shifts those after it.
FileBuilder sampleFile() {
    return FileBuilder()
        .record(rec(42, 't', "hello world"))                               // 0
        .record(rec(7000, 'a', bytesOf({0x00, 0x4D, 0x00})))               // 1: atom 77
        .record(rec(0x1a000001, 'p', bytesOf({0x89, 'P', 'N', 'G'})))      // 2
        .record(rec(5, 'b', bytesOf({0x01, 0x8c, 0x16, 0x02})).enc())      // 3
        .record(rec(300, 'l', "list").del())                               // 4
        .record(rec(9, 't', "Secret Phrase").enc().offset(12345))          // 5: moved
        .record(rec(0x1a2b3c4d, 'b', bytesOf({0x00, 0x01})).del().offset(1));  // 6: deleted and moved
}

}  // namespace tallow::testing

#pragma once
// Helpers for driving the real main window in tests.

#include "app/window/mainwindow.h"
#include "support_fakeprompter.h"
#include "tests/support/fixture.h"

#include <QList>
#include <QObject>

#include <memory>
#include <QString>

class QAction;

namespace tallow::testing {

// The window's action with exactly this text (menu texts keep their '&').
QAction* findAction(QWidget* root, const QString& text);
// Triggers the action with this text; fails the test when there is none.
void trigger(QWidget* root, const QString& text);
// The text of the checked action of the Sort menu.
QString checkedSortAction(const MainWindow& window);

// The database indexes of the table's rows, top to bottom as the view shows them.
QList<int> shownRecords(const MainWindow& window);
// The database index of the table's current row, or -1.
int currentRecord(const MainWindow& window);
// Selects the view row that shows database record `index`.
void selectRecord(MainWindow& window, int index);
// Makes the table's selection exactly the rows that show these database records (the current
// row stays where it is).
void selectRecords(MainWindow& window, const QList<int>& records);

// The text the status bar's message area shows (the transient message).
QString statusMessage(MainWindow& window);

// Writes a database file into `dir` and returns its path.
QString writeDatabase(const fixture::TempDir& dir, const QString& name, const fixture::FileBuilder& file);

// A small database with one record of each type, plus coded, deleted and moved records.
fixture::FileBuilder sampleFile();

// `name` where file names may hold '<' and '>'; on Windows, which forbids them, the same name
// with those written as entities, which markup would show differently too.
inline QString nameThatLooksLikeMarkup(QString name) {
#ifdef Q_OS_WIN
    name.replace(QLatin1Char('<'), QLatin1String("&lt;")).replace(QLatin1Char('>'), QLatin1String("&gt;"));
#endif
    return name;
}

// Forgets every remembered setting. Test programs keep their settings in a temporary folder
// of their own (set up when the application object is made), never in the user's.
void clearSettings();

// The base of the dialog-driven window tests: a fresh folder, a scripted prompter and the real
// window, shown. A test class derives from it and calls setUpWindow() from its init() and
// tearDownWindow() from its cleanup().
class ScriptedWindowTest : public QObject {
protected:
    std::unique_ptr<fixture::TempDir> dir_;
    std::unique_ptr<FakePrompter> prompter_;
    std::unique_ptr<MainWindow> window_;

    MainWindow& w() { return *window_; }
    FakePrompter& prompter() { return *prompter_; }
    void setUpWindow();
    // Releases all three, then fails the test if a prompt was unexpected or left unanswered.
    void tearDownWindow();
    // A path in the test's folder.
    QString pathOf(const QString& name) const;
    // Writes `file` into the test's folder as `name`, opens it in the window, and returns its path.
    QString open(const fixture::FileBuilder& file, const QString& name = QStringLiteral("main.idx"));
};

}  // namespace tallow::testing

namespace tallow {

// Reaches the window's private routines, as the editing commands do.
struct WindowTestAccess {
    static Database& database(MainWindow& w) { return w.m_database; }
    static void refreshAfterEdit(MainWindow& w, int recordIndex) { w.refreshAfterEdit(recordIndex); }
    static int currentRecordIndex(MainWindow& w) { return w.currentRecordIndex(); }
    static QString notesPath(MainWindow& w) { return w.notesPath(); }
    // Removes a record the way the Delete command does, leaving the document modified.
    static void deleteRecord(MainWindow& w, int index) {
        removeRecord(w.m_database, static_cast<std::size_t>(index));
        w.refreshAfterEdit(index > 0 ? index - 1 : 0);
    }
};

}  // namespace tallow

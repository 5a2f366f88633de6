// The window's default prompter shows Qt's real dialogs with the given titles, texts,
// buttons and filters, and hands back what the user chose.

#include "app/window/prompter.h"
#include "support_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

namespace {

// Runs `act` on the next modal dialog once it is shown; `seen` tells whether it ran.
void whenModal(std::function<void(QWidget*)> act, bool* seen) {
    *seen = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        *seen = true;
        act(modal);
    });
    poll->start(10);
}

void clickButton(QMessageBox* box, QMessageBox::StandardButton which) {
    QAbstractButton* button = box->button(which);
    QVERIFY(button != nullptr);
    button->click();
}

QLabel* labelWithText(QWidget* dialog, const QString& text) {
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == text) return label;
    return nullptr;
}

}  // namespace

class RealDialogsTest : public QObject {
    Q_OBJECT

private:
    TempDir dir_;

private slots:
    void openFailureWarning() {
        MainWindow window;
        window.show();
        QString title, text;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool seen = false;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            icon = box->icon();
            QCOMPARE(box->parentWidget(), &window);
            clickButton(box, QMessageBox::Ok);
        }, &seen);
        window.openDatabase(QString::fromStdString(dir_.file("<b>missing</b>.idx")));
        QVERIFY(seen);
        QCOMPARE(title, QStringLiteral("Open failed"));
        QCOMPARE(text, QString::fromStdString(window.database().error));
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(icon, QMessageBox::Warning);
    }

    void unsavedChangesQuestion_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("cancel keeps the window") << int(QMessageBox::Cancel) << false;
        QTest::newRow("discard closes") << int(QMessageBox::Discard) << true;
    }
    void unsavedChangesQuestion() {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        MainWindow window;
        window.show();
        window.openDatabase(writeDatabase(dir_, "q.idx", FileBuilder().record(rec(1, 't', "a")).record(rec(2, 't', "b"))));
        WindowTestAccess::deleteRecord(window, 1);
        QString text;
        QMessageBox::StandardButtons buttons;
        bool seen = false;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            QCOMPARE(box->windowTitle(), QStringLiteral("Unsaved changes"));
            text = box->text();
            buttons = box->standardButtons();
            clickButton(box, QMessageBox::StandardButton(answer));
        }, &seen);
        QCOMPARE(window.close(), closes);
        QVERIFY(seen);
        QCOMPARE(text, QStringLiteral("This database has unsaved edits. Save before continuing?"));
        QCOMPARE(buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(window.isVisible(), !closes);
    }

    void noteDialog() {
        MainWindow window;
        window.show();
        const QString path = writeDatabase(dir_, "n.idx", FileBuilder().record(rec(0x2a, 't', "a")));
        window.openDatabase(path);
        bool seen = false;
        QString title;
        bool plainLabel = false;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog != nullptr);
            title = dialog->windowTitle();
            QLabel* label = labelWithText(dialog, QStringLiteral("Note for record idx 0 (gid 0x0000002a) (kept in n.idx.notes, "
                                                                 "searchable from the Filter box; empty removes the note):"));
            plainLabel = label != nullptr && label->textFormat() == Qt::PlainText;
            QVERIFY(dialog->options().testFlag(QInputDialog::UsePlainTextEditForTextInput));
            dialog->setTextValue(QStringLiteral("typed in the dialog"));
            dialog->accept();
        }, &seen);
        trigger(&window, "Record &note...");
        QVERIFY(seen);
        QCOMPARE(title, QStringLiteral("Record note"));
        QVERIFY(plainLabel);
        QCOMPARE(window.notes().at(0x2a), QStringLiteral("typed in the dialog"));
    }

    void saveAsFileDialog() {
        MainWindow window;
        window.show();
        const QString path = writeDatabase(dir_, "s.idx", FileBuilder().record(rec(1, 't', "a")));
        window.openDatabase(path);
        const QString target = QString::fromStdString(dir_.file("chosen.idx"));
        bool seen = false;
        QString title;
        QStringList filters;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            dialog->selectFile(target);
            static_cast<QDialog*>(dialog)->accept();
        }, &seen);
        trigger(&window, "Save &As...");
        QVERIFY(seen);
        QCOMPARE(title, QStringLiteral("Save AOL database as"));
        QCOMPARE(filters, (QStringList{"AOL databases (*.idx)", "All files (*)"}));
        QCOMPARE(window.filePath(), target);
        QCOMPARE(window.windowTitle(), QStringLiteral("chosen.idx - Tallowmere"));
    }

    void inputDialogs() {
        QWidget parent;
        QtPrompter prompter(&parent);
        bool seen = false;
        bool ok = false;

        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->comboBoxItems(), (QStringList{"first", "second"}));
            QCOMPARE(dialog->textValue(), QStringLiteral("second"));
            QVERIFY(!dialog->isComboBoxEditable());
            dialog->reject();
        }, &seen);
        QCOMPARE(prompter.item("Pick", "<i>label</i>", {"first", "second"}, 1, false, &ok), QString());
        QVERIFY(seen);
        QVERIFY(!ok);

        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->intValue(), 5);
            QCOMPARE(dialog->intMaximum(), 9);
            dialog->setIntValue(7);
            dialog->accept();
        }, &seen);
        QCOMPARE(prompter.integer("Count", "How many?", 5, 0, 9, 1, &ok), 7);
        QVERIFY(ok);

        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->textValue(), QStringLiteral("start"));
            QVERIFY(labelWithText(dialog, "<b>gid</b>") != nullptr);
            QCOMPARE(labelWithText(dialog, "<b>gid</b>")->textFormat(), Qt::PlainText);
            dialog->setTextValue("0x2a");
            dialog->accept();
        }, &seen);
        QCOMPARE(prompter.text("GID", "<b>gid</b>", "start", &ok), QStringLiteral("0x2a"));
        QVERIFY(ok);
    }

    void summaryBox() {
        QWidget parent;
        QtPrompter prompter(&parent);
        bool seen = false;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            QCOMPARE(box->windowTitle(), QStringLiteral("Merge complete"));
            QCOMPARE(box->icon(), QMessageBox::Information);
            QCOMPARE(box->text(), QStringLiteral("Result: <3> records"));
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QCOMPARE(box->detailedText(), QStringLiteral("the report\nline two"));
            box->accept();
        }, &seen);
        prompter.summary("Merge complete", "Result: <3> records", "the report\nline two");
        QVERIFY(seen);
    }
};

QTEST_MAIN(RealDialogsTest)
#include "tst_realdialogs.moc"

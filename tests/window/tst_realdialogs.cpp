// The window's default prompter shows Qt's real dialogs with the given titles, texts,
// buttons and filters, and hands back what the user chose.

#include "app/headless/filenames.h"
#include "app/window/prompter.h"
#include "support_window.h"

#include <QDir>

#include <cerrno>
#include <QAccessible>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

namespace {

using namespace std::chrono_literals;

// Builds the text for failure messages, such as QMessageBox "Open failed": followed by the
// message. Only a QMessageBox adds its text; other dialogs give just class name and title.
QString describe(QWidget* dialog) {
    QString text = dialog->metaObject()->className() + QStringLiteral(" \"") + dialog->windowTitle() + '"';
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) text += QStringLiteral(": ") + box->text();
    return text;
}

// Answers the one modal dialog that the code under test opens while this object lives.
// It polls for the dialog instead of guessing when it opens, so the answer never races the
// dialog, and runs the answer from the event loop rather than from the poll itself, so the
// poll goes on while the answer waits in a dialog of its own. It never lets a test hang: when
// no dialog opens within the deadline, or a dialog is open that should not be (a second dialog
// such as an overwrite question, or the answered one still open after the answer because the
// answer failed half-way or the dialog refused it), the test fails with a message and that
// dialog is rejected; a dialog that cannot be closed ends the program.
class ModalAnswer {
public:
    // The calls under test block in a dialog's own event loop, so the object must exist before
    // such a call is made: its timer then fires inside that loop. The deadline counts from
    // construction, not from the call.
    explicit ModalAnswer(std::function<void(QWidget*)> act, std::chrono::milliseconds deadline = 5s)
        : act_(std::move(act)), deadline_(deadline) {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }
    // The timer's handler and the queued answer both hold this object's address, so it must stay
    // where it was built.
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    // Whether the dialog appeared and the answer ran to its end.
    bool answered() const { return state_ == State::Answered; }

private:
    // The state only moves forward: Waiting to Answering to Answered when a dialog comes up, or
    // Waiting to GaveUp when none does. One object therefore answers one dialog.
    enum class State { Waiting, Answering, Answered, GaveUp };

    // Runs every 10 ms and judges the active modal widget by the state. The timer keeps running
    // after the answer, until this object is destroyed, so a dialog left open is still noticed.
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        // A modal widget counts only once it is visible, so the answer does not act on a dialog
        // that is still being set up.
        const bool open = modal != nullptr && modal->isVisible();
        switch (state_) {
        case State::Waiting:
            if (open) {
                // The state changes before the answer is queued. Otherwise the next tick could
                // find the same dialog while still Waiting and queue a second answer.
                state_ = State::Answering;
                dialog_ = modal;
                clock_.restart();
                // The timer is the context object of the queued call, so a call still pending when
                // this object dies is dropped with the timer instead of running on a dead object.
                QMetaObject::invokeMethod(&timer_, [this] {
                    if (dialog_ != nullptr) act_(dialog_);
                    // A failed QVERIFY or QCOMPARE inside the answer returns from that lambda
                    // only, so control still arrives here. The failure is already recorded, and if
                    // the dialog was left open, the next poll in Answered closes it and lets the
                    // blocked test go on.
                    state_ = State::Answered;
                    clock_.restart();
                }, Qt::QueuedConnection);
            } else if (elapsed() > deadline_) {
                state_ = State::GaveUp;
                timer_.stop();
                // qFail() records the failure but, unlike the QFAIL macro, does not return from
                // anything; the test function goes on and then sees answered() as false.
                QTest::qFail(qPrintable(QStringLiteral("no dialog opened within %1 ms").arg(deadline_.count())),
                             __FILE__, __LINE__);
            }
            return;
        case State::Answering:
            // The dialog being answered is expected to be open here, so only a different modal
            // widget is closed. Closing it also unblocks an answer that waits in that second
            // dialog's loop.
            if (open && modal != dialog_) closeUnexpected(modal, QStringLiteral("a second dialog opened: "));
            return;
        case State::Answered:
            // Any visible modal dialog is unexpected now, the answered one included. A test that
            // opens several dialogs must therefore end this object's scope before it opens the
            // next.
            if (open) closeUnexpected(modal, QStringLiteral("a dialog is still open after the answer: "));
            return;
        case State::GaveUp:
            return;
        }
    }

    // Called again on each tick while the dialog stays open, so a dialog that ignores the
    // rejection is tried, and reported, repeatedly until the time limit below.
    void closeUnexpected(QWidget* modal, const QString& why) {
        QTest::qFail(qPrintable(why + describe(modal)), __FILE__, __LINE__);
        // The clock was last restarted when the answer was queued or when it finished. With the
        // default deadline of 5 s the program stops once more than 10 s have passed since then.
        if (elapsed() > 2 * deadline_)
            qFatal("cannot close %s; stopping instead of hanging", qPrintable(describe(modal)));
        // reject() ends a dialog's exec() directly with a rejected result. close() is only the
        // fallback for a modal widget that is no QDialog.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    std::chrono::milliseconds elapsed() const { return std::chrono::milliseconds(clock_.elapsed()); }

    std::function<void(QWidget*)> act_;
    std::chrono::milliseconds deadline_;
    QElapsedTimer clock_;
    QTimer timer_;
    // A guarded pointer: it turns null if the dialog is destroyed before the queued answer runs,
    // and the answer is then skipped.
    QPointer<QWidget> dialog_;
    State state_ = State::Waiting;
};

// Clicks a button as a user would, so the box closes with that button as its result. When the box
// lacks the button, QVERIFY records the failure and leaves only this helper; the box stays open
// for the poll to reject.
void clickButton(QMessageBox* box, QMessageBox::StandardButton which) {
    QAbstractButton* button = box->button(which);
    QVERIFY(button != nullptr);
    button->click();
}

// The controls shown under `root` that take the focus.
QList<QWidget*> focusableControls(QWidget* root) {
    QList<QWidget*> controls;
    // findChildren() does not return the widget it is called on, so the root is added by hand in
    // case it takes the focus itself.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets)
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(root))
            controls << widget;
    return controls;
}

// Those of them that give a screen reader no name.
QStringList unnamedControls(QWidget* root) {
    QStringList unnamed;
    for (QWidget* widget : focusableControls(root)) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        // A name of nothing but spaces counts as no name. An entry carries class, object name and
        // parent class, because many widgets have an empty object name and would be hard to find
        // by it alone.
        if (accessible == nullptr || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 %2 (in %3)").arg(widget->metaObject()->className(), widget->objectName(),
                                                          widget->parentWidget() != nullptr
                                                              ? widget->parentWidget()->metaObject()->className()
                                                              : "no parent");
    }
    return unnamed;
}

// Compares the raw label text, so an access key's ampersand and any markup must be spelled out in
// the argument. Gives null when no label matches exactly.
QLabel* labelWithText(QWidget* dialog, const QString& text) {
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == text) return label;
    return nullptr;
}

}  // namespace

// The tests share one pattern: build a ModalAnswer, make the call that blocks on a dialog, then
// check answered() and what the lambda copied into local variables. The lambdas may capture those
// locals by reference because they run while the test function is still inside the blocking call.
class RealDialogsTest : public QObject {
    Q_OBJECT

private:
    // One directory serves all the tests, so they use different file names; only the rows of
    // unsavedChangesQuestion() write the same one, q.idx, afresh.
    TempDir dir_;

private slots:
    void openFailureWarning() {
        MainWindow window;
        window.show();
        QString title, text;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            icon = box->icon();
            QCOMPARE(box->parentWidget(), &window);
            clickButton(box, QMessageBox::Ok);
        });
        // The path is brought to forward slashes first, because the same string is both passed to
        // openDatabase() and expected inside the message.
        const QString missing = QDir::fromNativeSeparators(QString::fromStdString(
            dir_.file(nameThatLooksLikeMarkup(QStringLiteral("<b>missing</b>.idx")).toStdString())));
        window.openDatabase(missing);
        QVERIFY(answer.answered());
        QCOMPARE(title, QStringLiteral("Open failed"));
        QCOMPARE(text, QStringLiteral("cannot open file: ") + missing + QLatin1Char('\n') + systemReason(ENOENT));
        // Plain text is what makes markup in a file name appear as typed; with Qt::AutoText the
        // box could render it as rich text.
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(icon, QMessageBox::Warning);
    }

    void unsavedChangesQuestion_data() {
        // The button travels as an int and is cast back to a StandardButton in the test.
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("closes");
        QTest::newRow("cancel keeps the window") << int(QMessageBox::Cancel) << false;
        QTest::newRow("discard closes") << int(QMessageBox::Discard) << true;
    }
    void unsavedChangesQuestion() {
        QFETCH(int, button);
        QFETCH(bool, closes);
        MainWindow window;
        window.show();
        window.openDatabase(writeDatabase(dir_, "q.idx", FileBuilder().record(rec(1, 't', "a")).record(rec(2, 't', "b"))));
        // Leaves an unsaved edit in the window, which is what the question on closing is about.
        WindowTestAccess::deleteRecord(window, 1);
        QString text;
        QMessageBox::StandardButtons buttons;
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            QCOMPARE(box->windowTitle(), QStringLiteral("Unsaved changes"));
            text = box->text();
            buttons = box->standardButtons();
            clickButton(box, QMessageBox::StandardButton(button));
        });
        // close() blocks while the question is shown and returns whether the window accepted the
        // closing: false after Cancel, true after Discard.
        QCOMPARE(window.close(), closes);
        QVERIFY(answer.answered());
        QCOMPARE(text, QStringLiteral("This database has unsaved edits. Save before continuing?"));
        QCOMPARE(buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(window.isVisible(), !closes);
    }

    void noteDialog() {
        MainWindow window;
        window.show();
        const QString path = writeDatabase(dir_, "n.idx", FileBuilder().record(rec(0x2a, 't', "a")));
        window.openDatabase(path);
        QString title;
        bool plainLabel = false;
        ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog != nullptr);
            title = dialog->windowTitle();
            // The expected text keeps the ampersand of the access key, since text() returns the
            // label as it was set. The record has index 0 but gid 0x2a, which tells the two
            // numbers apart.
            QLabel* label = labelWithText(dialog, QStringLiteral("&Note for record idx 0 (gid 0x0000002a) (kept in n.idx.notes, "
                                                                 "searchable from the Filter box; empty removes the note):"));
            plainLabel = label != nullptr && label->textFormat() == Qt::PlainText;
            QVERIFY(dialog->options().testFlag(QInputDialog::UsePlainTextEditForTextInput));
            dialog->setTextValue(QStringLiteral("typed in the dialog"));
            dialog->accept();
        });
        trigger(&window, "Record &note...");
        QVERIFY(answer.answered());
        QCOMPARE(title, QStringLiteral("Record note"));
        QVERIFY(plainLabel);
        // Notes are looked up by gid, so the key is 0x2a and not the record's index 0.
        QCOMPARE(window.notes().at(0x2a), QStringLiteral("typed in the dialog"));
    }

    // The note box from the keyboard: Tab leaves it (typing no tab), the label is its buddy
    // with an access key, and a long file name is shortened so that the dialog fits a small
    // screen with its buttons.
    void noteDialogFromTheKeyboard() {
        MainWindow window;
        window.show();
        // 120 letters and the 7 characters of the ending make a name of 127 characters. Its own
        // ampersand comes on top of the one that marks the label's access key.
        const QString longName = QString(120, QLatin1Char('n')) + QStringLiteral("&co.idx");
        const QString path = writeDatabase(dir_, longName, FileBuilder().record(rec(0x2a, 't', "a")));
        window.openDatabase(path);
        bool tabMoved = false;
        bool buddy = false;
        int width = 0;
        QString typed;
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = modal->findChild<QPlainTextEdit*>();
            QVERIFY(box != nullptr);
            // keyClicks() delivers keys to the box even without focus. The focus is set so that
            // its loss after Tab means something: a box that never had it would pass the check
            // below for nothing.
            box->setFocus();
            QTest::keyClicks(box, QStringLiteral("ab"));
            QTest::keyClick(box, Qt::Key_Tab);
            tabMoved = !box->hasFocus();
            // Read after the Tab key, so a tab typed into the box would show up as a third
            // character after "ab".
            typed = box->toPlainText();
            for (QLabel* label : modal->findChildren<QLabel*>())
                buddy = buddy || (label->buddy() == box && label->text().startsWith(QStringLiteral("&Note")));
            // The frame geometry includes the window frame, so the width checked is what the
            // dialog takes up on the screen.
            width = modal->frameGeometry().width();
            qobject_cast<QDialog*>(modal)->accept();
        });
        trigger(&window, "Record &note...");
        QVERIFY(answer.answered());
        QVERIFY2(tabMoved, "Tab stayed in the note box");
        QCOMPARE(typed, QStringLiteral("ab"));
        QVERIFY(buddy);
        QVERIFY2(width <= 1024, qPrintable(QString::number(width)));
    }

    // Every control says what it is for: the window's own (the find bar's too),
    // the Reader issues window's, and the boxes of the Go to and note dialogs, whose names
    // say their purpose rather than repeat their whole instructions.
    void everyControlIsNamed() {
        MainWindow window;
        window.show();
        const QString path = writeDatabase(
            dir_, "named.idx", FileBuilder().record(rec(0x2a, 't', "a")).garbage("junk").record(rec(0x2b, 't', "b")));
        window.openDatabase(path);
        // Opens the find bar first, because focusableControls() skips hidden widgets and its
        // controls would otherwise go unchecked.
        trigger(&window, "Find in &Pane...");
        const QList<QWidget*> controls = focusableControls(&window);
        // Guards the name check below: unnamedControls() returns an empty list also when it finds
        // no controls at all, so the table, the filter box and the current tab page must be among
        // those found.
        for (QWidget* expected : {static_cast<QWidget*>(window.tableView()), static_cast<QWidget*>(window.filterEdit()),
                                  window.tabWidget()->currentWidget()})
            QVERIFY(controls.contains(expected));
        QVERIFY(controls.size() >= 10);  // the find bar's box and buttons among them
        QVERIFY2(unnamedControls(&window).isEmpty(), qPrintable(unnamedControls(&window).join(", ")));

        trigger(&window, "Reader &issues...");
        QWidget* issues = reinterpret_cast<QWidget*>(window.readerIssuesDialog());
        QVERIFY(issues != nullptr);
        QVERIFY(focusableControls(issues).contains(issues->findChild<QTableView*>()));
        QVERIFY2(unnamedControls(issues).isEmpty(), qPrintable(unnamedControls(issues).join(", ")));
        issues->close();

        // Each row holds the menu action, the short accessible name expected for its input box and
        // the full instruction expected as the description. Neither carries the label's ampersand.
        // The range 0 to 1 comes from the two records written above.
        const struct {
            const char* action;
            const char* name;
            const char* description;
        } prompts[] = {
            {"&Go to record...", "Go to record", "Record index (0 to 1), or gid as 0x followed by hex digits:"},
            {"Record &note...", "Note for record idx 0",
             "Note for record idx 0 (gid 0x0000002a) (kept in named.idx.notes, searchable from the Filter box; "
             "empty removes the note):"}};
        for (const auto& prompt : prompts) {
            // The placeholder makes the emptiness check fail unless the lambda ran and replaced
            // the list.
            QStringList unnamed{QStringLiteral("(no dialog)")};
            QString boxName;
            QString boxDescription;
            // Built inside the loop body, so the previous prompt's object is gone before the next
            // dialog opens; still alive in Answered, it would reject that dialog as unexpected.
            ModalAnswer answer([&](QWidget* modal) {
                unnamed = unnamedControls(modal);
                if (focusableControls(modal).size() < 3) unnamed << QStringLiteral("(fewer controls than box, OK, Cancel)");
                QWidget* box = modal->findChild<QLineEdit*>();
                // The dialogs differ in their input widget: a visible line edit is taken if there
                // is one, otherwise the multi-line box.
                if (box == nullptr || !box->isVisible()) box = modal->findChild<QPlainTextEdit*>();
                if (box != nullptr) {
                    boxName = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name);
                    boxDescription = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description);
                }
                // Rejecting leaves the window without a jump or a new note, so only the naming of
                // the controls is tested here.
                qobject_cast<QDialog*>(modal)->reject();
            });
            trigger(&window, prompt.action);
            QVERIFY(answer.answered());
            QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
            QCOMPARE(boxName, QString::fromLatin1(prompt.name));
            QCOMPARE(boxDescription, QString::fromLatin1(prompt.description));
        }
    }

    void saveAsFileDialog() {
#ifdef Q_OS_WIN
        QSKIP("on Windows the file dialog is the system's own, with no Qt widgets to fill in");
#endif
        MainWindow window;
        window.show();
        const QString path = writeDatabase(dir_, "s.idx", FileBuilder().record(rec(1, 't', "a")));
        window.openDatabase(path);
        const QString target = QString::fromStdString(dir_.file("chosen.idx"));
        QString title;
        QStringList filters;
        ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            // selectFile() leaves the name field alone once it has the focus, and when the
            // window gets activated is up to the platform: write the name into the field.
            dialog->selectFile(target);
            // fileNameEdit is the object name Qt's own file dialog gives its name field; a native
            // dialog has no such child.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            name->setText(target);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual, so the file dialog's own handling of the chosen name still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        trigger(&window, "Save &As...");
        QVERIFY(answer.answered());
        QCOMPARE(title, QStringLiteral("Save AOL database as"));
        QCOMPARE(filters, (QStringList{"AOL databases (*.idx)", "All files (*)"}));
        QCOMPARE(window.filePath(), target);
        QCOMPARE(window.windowTitle(), QStringLiteral("chosen.idx - Tallowmere"));
    }

    // Drives the prompter directly, without a main window. Each block limits the life of its
    // ModalAnswer, so that the timer of one does not reject the dialog of the next.
    void inputDialogs() {
        QWidget parent;
        QtPrompter prompter(&parent);
        bool ok = false;

        {
            ModalAnswer answer([&](QWidget* modal) {
                auto* dialog = qobject_cast<QInputDialog*>(modal);
                QVERIFY(dialog != nullptr);
                QCOMPARE(dialog->comboBoxItems(), (QStringList{"first", "second"}));
                QCOMPARE(dialog->textValue(), QStringLiteral("second"));
                QVERIFY(!dialog->isComboBoxEditable());
                dialog->reject();
            });
            // Index 1 preselects "second", yet a cancelled dialog must give an empty string and a
            // false flag rather than the preselected item.
            QCOMPARE(prompter.item("Pick", "<i>label</i>", {"first", "second"}, 1, false, &ok), QString());
            QVERIFY(answer.answered());
            QVERIFY(!ok);
        }

        {
            ModalAnswer answer([&](QWidget* modal) {
                auto* dialog = qobject_cast<QInputDialog*>(modal);
                QVERIFY(dialog != nullptr);
                QCOMPARE(dialog->intValue(), 5);
                QCOMPARE(dialog->intMaximum(), 9);
                auto* spin = dialog->findChild<QAbstractSpinBox*>();
                QVERIFY(spin != nullptr);
                // The spin box takes its accessible name from the title "Count", not from the
                // question "How many?".
                QCOMPARE(QAccessible::queryAccessibleInterface(spin)->text(QAccessible::Name), QStringLiteral("Count"));
                // 7 differs from the starting 5 and lies under the maximum of 9, so the dialog
                // keeps it unclamped and the result shows that the entered value came back.
                dialog->setIntValue(7);
                dialog->accept();
            });
            QCOMPARE(prompter.integer("Count", "How many?", 5, 0, 9, 1, &ok), 7);
            QVERIFY(answer.answered());
            QVERIFY(ok);
        }

        {
            ModalAnswer answer([&](QWidget* modal) {
                auto* dialog = qobject_cast<QInputDialog*>(modal);
                QVERIFY(dialog != nullptr);
                QCOMPARE(dialog->textValue(), QStringLiteral("start"));
                // The label must hold the markup unchanged and in plain text format, so the user
                // reads the tags literally.
                QVERIFY(labelWithText(dialog, "<b>gid</b>") != nullptr);
                QCOMPARE(labelWithText(dialog, "<b>gid</b>")->textFormat(), Qt::PlainText);
                dialog->setTextValue("0x2a");
                dialog->accept();
            });
            QCOMPARE(prompter.text("GID", "<b>gid</b>", "start", &ok), QStringLiteral("0x2a"));
            QVERIFY(answer.answered());
            QVERIFY(ok);
        }
    }

    // A question whose buttons say what they do: the texts on the buttons, the default, and
    // Escape as Cancel.
    void choiceBox_data() {
        QTest::addColumn<int>("clicked");  // NoButton: Escape
        QTest::addColumn<int>("answer");
        QTest::newRow("Overwrite") << int(QMessageBox::Yes) << int(QMessageBox::Yes);
        QTest::newRow("Save As") << int(QMessageBox::Save) << int(QMessageBox::Save);
        QTest::newRow("Escape") << int(QMessageBox::NoButton) << int(QMessageBox::Cancel);
    }
    // The buttons keep their standard codes while their texts are replaced, so choice() is checked
    // by code and the labels separately.
    void choiceBox() {
        QFETCH(int, clicked);
        QFETCH(int, answer);
        QWidget parent;
        QtPrompter prompter(&parent);
        QStringList texts;
        QString defaultText;
        ModalAnswer dialog([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            QCOMPARE(box->icon(), QMessageBox::Question);
            QCOMPARE(box->textFormat(), Qt::PlainText);
            // A missing button adds an empty string instead of being dereferenced, so the list
            // keeps its three positions and the later comparison shows which one is absent.
            for (const QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::Save, QMessageBox::Cancel})
                texts << (box->button(b) != nullptr ? box->button(b)->text() : QString());
            defaultText = box->defaultButton() != nullptr ? box->defaultButton()->text() : QString();
            // Escape goes to the box as a key press rather than as a click on Cancel, which tests
            // that the box itself maps the key to the Cancel answer.
            if (clicked == QMessageBox::NoButton) QTest::keyClick(box, Qt::Key_Escape);
            else clickButton(box, QMessageBox::StandardButton(clicked));
        });
        const auto chosen = prompter.choice(QStringLiteral("Save"), QStringLiteral("<b>x.idx</b> was changed"),
                                            {{QMessageBox::Yes, QStringLiteral("Overwrite")},
                                             {QMessageBox::Save, QStringLiteral("Save As\u2026")},
                                             {QMessageBox::Cancel, QStringLiteral("Cancel")}},
                                            QMessageBox::Cancel);
        QVERIFY(dialog.answered());
        QCOMPARE(texts, (QStringList{"Overwrite", QStringLiteral("Save As\u2026"), "Cancel"}));
        QCOMPARE(defaultText, QStringLiteral("Cancel"));
        QCOMPARE(int(chosen), answer);
    }

    void summaryBox() {
        QWidget parent;
        QtPrompter prompter(&parent);
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            QCOMPARE(box->windowTitle(), QStringLiteral("Merge complete"));
            QCOMPARE(box->icon(), QMessageBox::Information);
            // The angle brackets would look like a tag in rich text; with the plain text format
            // checked next, "<3>" stays readable.
            QCOMPARE(box->text(), QStringLiteral("Result: <3> records"));
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QCOMPARE(box->detailedText(), QStringLiteral("the report\nline two"));
            // Closes the box without naming a button, so the test does not depend on which one it
            // offers.
            box->accept();
        });
        prompter.summary("Merge complete", "Result: <3> records", "the report\nline two");
        QVERIFY(answer.answered());
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc include that follows is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(RealDialogsTest)
#include "tst_realdialogs.moc"

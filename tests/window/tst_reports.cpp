// Reports and the About box as the user sees them: Qt's real dialogs behind the default
// prompter, with plain text, a fixed-width font, resizing and copying.

#include "app/window/prompter.h"
#include "app/window/reportdialog.h"
#include "support_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tallow;
using namespace tallow::testing;

namespace {

// Runs `act` on the next modal dialog once it is shown. A dialog that never comes, or stays
// open, fails the test within seconds instead of hanging it.
void whenModal(std::function<void(QWidget*)> act, bool* seen) {
    *seen = false;
    // Both timers live on the heap because whenModal() returns before the dialog opens. They fire
    // inside the dialog's own event loop, while the caller is blocked there, so `seen` must point
    // to something that lives until then.
    auto* poll = new QTimer;
    auto* deadline = new QTimer;
    deadline->setSingleShot(true);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, act, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        // Nothing to act on yet; the next tick looks again.
        if (modal == nullptr || !modal->isVisible()) return;
        // Stopped before `act` runs, because `act` may open a second dialog whose event loop would
        // otherwise deliver another tick and run `act` twice.
        poll->stop();
        poll->deleteLater();
        deadline->deleteLater();
        *seen = true;
        act(modal);
        // A failed QVERIFY inside `act` returns from the lambda alone and can leave the dialog
        // open. Closing it from the event loop lets the blocked caller go on, and using the dialog
        // as context drops the call if it is gone by then.
        if (modal->isVisible()) QTimer::singleShot(0, modal, [modal] { modal->close(); });
    });
    // Closes whatever dialog is open but leaves `seen` false, so the caller's final QVERIFY
    // reports the failure.
    QObject::connect(deadline, &QTimer::timeout, [poll] {
        poll->stop();
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    poll->start(10);
    deadline->start(10000);
}


}  // namespace

// Checks real modal dialogs, which block the code that opens them. Each dialog test therefore
// hands its checks to whenModal() first, then opens the dialog; the checks run inside the dialog's
// event loop and end by closing it. The flag tested afterwards proves that they ran at all.
class ReportsTest : public QObject {
    Q_OBJECT

private slots:
    void reportDialog() {
        QWidget parent;
        QtPrompter prompter(&parent);
        // The tags in the report and the "<3>" in the summary would vanish or change the look if
        // either were taken as rich text.
        const QString report = QStringLiteral("merged 2 input(s)\n  gid 0x3  kept 't' from <b>a.idx</b>\n");
        bool seen = false;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<ReportDialog*>(modal);
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Merge complete"));
            QCOMPARE(dialog->parentWidget(), &parent);
            QCOMPARE(dialog->summaryLabel()->text(), QStringLiteral("Result: <3> records"));
            QCOMPARE(dialog->summaryLabel()->textFormat(), Qt::PlainText);
            QCOMPARE(dialog->reportView()->toPlainText(), report);
            QVERIFY(dialog->reportView()->isReadOnly());
            QCOMPARE(dialog->reportView()->lineWrapMode(), QPlainTextEdit::NoWrap);
            QCOMPARE(dialog->reportView()->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
            // Much wider than a message box, and the user can make it wider still.
            QVERIFY2(dialog->width() >= 600, qPrintable(QString::number(dialog->width())));
            QVERIFY(dialog->isSizeGripEnabled());
            QVERIFY(dialog->maximumWidth() > 2000);

            // Emptied first, so that text left from earlier cannot satisfy the comparison.
            QApplication::clipboard()->clear();
            dialog->copyButton()->click();
            // The copy holds the summary, a blank line and then the report.
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Result: <3> records\n\n") + report);
            QVERIFY(dialog->isVisible());  // copying does not close it
            dialog->reject();
        }, &seen);
        // Returns once the dialog is closed, so the lambda's references to local variables stay
        // valid while it runs.
        prompter.report(QStringLiteral("Merge complete"), QStringLiteral("Result: <3> records"), report);
        QVERIFY(seen);
    }

    void panesUseTheDesktopsFixedFont() {
        MainWindow window;
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        for (LineView* pane : {window.atomsPane(), window.textPane(), window.hexPane()}) {
            QCOMPARE(pane->font().family(), fixed.family());
            QCOMPARE(pane->font().pointSize(), window.baseFontSize());
        }
        // pointSize() is -1 for a font sized in pixels, so the comparisons above could agree on
        // -1; this rules that out.
        QVERIFY(window.baseFontSize() > 0);
    }

    // Nests two dialogs: the outer checks click the button that opens Qt's box, and the inner
    // checks close that one before the outer go on.
    void aboutBox() {
        MainWindow window;
        window.show();
        bool seen = false;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            QCOMPARE(box->windowTitle(), QStringLiteral("About Tallowmere"));
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QVERIFY(box->text().startsWith(QStringLiteral("Tallowmere " TALLOWMERE_VERSION "\n")));
            QVERIFY(box->text().contains(QStringLiteral("Licence: MIT")));
            QVERIFY(box->text().contains(QStringLiteral("Copyright \u00a9 The Tallowmere developers")));
            QVERIFY(!box->iconPixmap().isNull());
            QPushButton* aboutQt = nullptr;
            // The button is found by its label, ampersand included, among all buttons of the box.
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("About &Qt")) aboutQt = qobject_cast<QPushButton*>(button);
            QVERIFY(aboutQt != nullptr);
            // Qt's own box opens over this one; closing it comes back here.
            bool qtSeen = false;
            // Must be set up before the click, because the click does not return until Qt's box is
            // closed.
            whenModal([&](QWidget* qtBox) {
                // Makes sure that the new box was caught and not the one already open below it.
                QVERIFY(qtBox != box);
                QVERIFY(qobject_cast<QMessageBox*>(qtBox) != nullptr);
                qtSeen = true;
                qobject_cast<QDialog*>(qtBox)->reject();
            }, &qtSeen);
            aboutQt->click();
            QVERIFY(qtSeen);
            QVERIFY(box->isVisible());
            // Ends the outer dialog, which lets the trigger() call below return.
            box->button(QMessageBox::Ok)->click();
        }, &seen);
        trigger(&window, QStringLiteral("&About"));
        QVERIFY(seen);
        QVERIFY(findAction(&window, QStringLiteral("About &Qt")) != nullptr);
    }
};

QTEST_MAIN(ReportsTest)
#include "tst_reports.moc"

/*
 * Shows modal Qt dialogs and turns the way each one ends into a plain return value, so callers see
 * a button, a text, a number or a path and no dialog object. Most dialogs are built on the stack,
 * filled in, run with exec() and read before they go. Messages pass through one helper that forces
 * plain text. Input dialogs first get their label and value, then accessible names and a plain
 * label, because those helpers can only reach child widgets that already exist. File and folder
 * choosers go straight to QFileDialog.
 */
#include "app/window/prompter.h"

#include "app/window/reportdialog.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>

namespace tallow {

namespace {

// QInputDialog offers no text format for its label; labels here may carry file names.
void makeLabelPlain(QInputDialog& dialog) {
    // Only labels that exist by now are reached, so the label text must be set first. Without
    // this, Qt would guess the format, and a file name holding something like <b> could be shown
    // as markup.
    for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

// A label's text as read aloud: access-key marks gone, a doubled one kept as the character.
QString withoutAccessKeys(const QString& label) {
    QString text = label;
    // Doubled marks are parked as \x01 so that removing the single ones cannot touch them. "Save
    // && E&xit" becomes "Save \x01 E&xit", then "Save \x01 Exit", and ends as "Save & Exit".
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The dialog's box is named for its purpose (the dialog's title) and described by the label's
// instructions, rather than named by the whole label through the label's buddy.
void nameInputBox(QInputDialog& dialog, const QString& title, const QString& label) {
    // Call this after the value, items or range are set, as those calls create the input widget.
    // Direct children only: a spin box or an editable combo box has a line edit of its own inside,
    // which must not be named a second time.
    for (QWidget* input : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QLineEdit*>(input) == nullptr && qobject_cast<QAbstractSpinBox*>(input) == nullptr &&
            qobject_cast<QComboBox*>(input) == nullptr)
            continue;
        input->setAccessibleName(title);
        input->setAccessibleDescription(withoutAccessKeys(label));
    }
}

// Last step for the text and item dialogs. A cancelled dialog returns an empty text, but so does
// an accepted empty box, so only `ok` tells the two apart.
QString runInputDialog(QInputDialog& dialog, bool* ok) {
    makeLabelPlain(dialog);
    const int accepted = dialog.exec();
    if (ok != nullptr) *ok = accepted != 0;
    return accepted != 0 ? dialog.textValue() : QString();
}

}  // namespace

// Built by hand because QMessageBox's static functions offer no way to set the text format. The
// answer can be Cancel even when `buttons` does not hold it, namely when exec() returns -1, so
// callers must be ready for it.
QMessageBox::StandardButton QtPrompter::box(QMessageBox::Icon icon, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent_);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    if (box.exec() == -1) return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton QtPrompter::information(const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons) {
    return box(QMessageBox::Information, title, text, buttons);
}

QMessageBox::StandardButton QtPrompter::warning(const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons) {
    return box(QMessageBox::Warning, title, text, buttons);
}

QMessageBox::StandardButton QtPrompter::critical(const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons) {
    return box(QMessageBox::Critical, title, text, buttons);
}

QMessageBox::StandardButton QtPrompter::question(const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) {
    return box(QMessageBox::Question, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton QtPrompter::choice(const QString& title, const QString& text, const ButtonTexts& buttons,
                                               QMessageBox::StandardButton defaultButton) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText);
    // The standard buttons have to be in the box before their texts can be changed, since button()
    // returns null for one that was not added. Hence two passes over the list: the first gathers
    // the flags, the second sets the labels.
    QMessageBox::StandardButtons all;
    for (const auto& [button, label] : buttons) all |= button;
    box.setStandardButtons(all);
    for (const auto& [button, label] : buttons) box.button(button)->setText(label);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    // With custom texts the role of Cancel stays the same, and naming it as the escape button ties
    // Escape and the window's close button to it.
    if (all.testFlag(QMessageBox::Cancel)) box.setEscapeButton(QMessageBox::Cancel);
    if (box.exec() == -1) return QMessageBox::Cancel;
    const QMessageBox::StandardButton chosen = box.standardButton(box.clickedButton());
    // A box that ended without one of its standard buttons gives NoButton here; it is turned into
    // Cancel so that callers never take a dismissed question for consent.
    return chosen == QMessageBox::NoButton ? QMessageBox::Cancel : chosen;
}

QString QtPrompter::openFileName(const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, caption, dir, filter);
}

QStringList QtPrompter::openFileNames(const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent_, caption, dir, filter);
}

// QFileDialog itself asks before an existing file is chosen, as no option here turns that off.
QString QtPrompter::saveFileName(const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getSaveFileName(parent_, caption, dir, filter);
}

QString QtPrompter::text(const QString& title, const QString& label, const QString& initial, bool* ok) {
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    // Must follow setTextValue, which makes sure the line edit is there to be named.
    nameInputBox(dialog, title, label);
    return runInputDialog(dialog, ok);
}

QString QtPrompter::multiLineText(const QString& title, const QString& label, const QString& initial,
                                  bool* ok) {
    QInputDialog dialog(parent_);
    // Set before the text, so that the value goes into a multi-line box and the search for a
    // QPlainTextEdit below finds it.
    dialog.setOptions(QInputDialog::UsePlainTextEditForTextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    makeLabelPlain(dialog);
    // Tab moves on to the buttons (a tab character is not what a note or a text record
    // wants from the keyboard); the label names the box, with its access key.
    auto* box = dialog.findChild<QPlainTextEdit*>();
    QLabel* caption = dialog.findChild<QLabel*>();
    if (box != nullptr) {
        box->setTabChangesFocus(true);
        const QString name = withoutAccessKeys(label);
        // The name is the short part of the label, up to the first " (" and without a final colon,
        // while the description keeps all of it. "&Note (shown in the list):" gives the name
        // "Note" and the description "Note (shown in the list):".
        box->setAccessibleName(name.section(QStringLiteral(" ("), 0, 0).remove(QRegularExpression(QStringLiteral(":$"))));
        box->setAccessibleDescription(name);
    }
    if (caption != nullptr) {
        // Without wrapping, a long label would ask for a width beyond the maximum set below. The
        // buddy lets the label's access key move the focus into the box.
        caption->setWordWrap(true);
        if (box != nullptr) caption->setBuddy(box);
    }
    // However long the label, the dialog and its buttons fit on the screen.
    if (const QScreen* screen = parent_ != nullptr ? parent_->screen() : QGuiApplication::primaryScreen()) {
        // Nine tenths of the free area is the upper limit, and 560 x 360 the size wanted. With
        // 1920 x 1040 free the limit is 1728 x 936 and the dialog opens at 560 x 360; with 600 x
        // 380 free it opens at 540 x 342.
        const QSize room = screen->availableGeometry().size() * 9 / 10;
        dialog.setMaximumSize(room);
        dialog.resize(std::min(room.width(), 560), std::min(room.height(), 360));
    }
    const int accepted = dialog.exec();
    if (ok != nullptr) *ok = accepted != 0;
    return accepted != 0 ? dialog.textValue() : QString();
}

int Prompter::choiceIndex(const QString& title, const QString& label, const QStringList& items, int current) {
    bool ok = false;
    const QString chosen = item(title, label, items, current, false, &ok);
    // The text is mapped back to the position of the first equal item, so the items have to differ
    // from one another. `ok` is checked first because a cancelled dialog gives an empty text,
    // which could itself be an item.
    return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
}

QString QtPrompter::item(const QString& title, const QString& label, const QStringList& items, int current,
                         bool editable, bool* ok) {
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    // value() gives an empty text for a `current` outside the list, such as -1, where plain
    // indexing would not be allowed.
    dialog.setTextValue(items.value(current));
    dialog.setComboBoxEditable(editable);
    nameInputBox(dialog, title, label);
    return runInputDialog(dialog, ok);
}

int QtPrompter::integer(const QString& title, const QString& label, int value, int min, int max, int step,
                        bool* ok) {
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    // The range comes before the value, since the spin box clamps a value to the range it has at
    // that moment.
    dialog.setIntRange(min, max);
    dialog.setIntValue(value);
    dialog.setIntStep(step);
    nameInputBox(dialog, title, label);
    makeLabelPlain(dialog);
    const int accepted = dialog.exec();
    if (ok != nullptr) *ok = accepted != 0;
    // Cancelling hands back the `value` passed in, not what was typed, so a caller that ignores
    // `ok` changes nothing.
    return accepted != 0 ? dialog.intValue() : value;
}

// No button is added here; QMessageBox supplies an OK button itself when it has none.
void QtPrompter::summary(const QString& title, const QString& text, const QString& detailedText) {
    QMessageBox box(parent_);
    box.setWindowTitle(title);
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setDetailedText(detailedText);
    box.exec();
}

void QtPrompter::report(const QString& title, const QString& text, const QString& reportText) {
    ReportDialog dialog(title, text, reportText, parent_);
    dialog.exec();
}

void QtPrompter::about(const QString& title, const QString& text) {
    QMessageBox box(parent_);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // A parent's icon wins, and the application's icon stands in when there is no parent. The
    // pixmap may come out smaller than 96 x 96, but not larger.
    const QIcon icon = parent_ != nullptr ? parent_->windowIcon() : QApplication::windowIcon();
    box.setIconPixmap(icon.pixmap(96, 96));
    // addButton connects the click to the box's own handling, which would close it. The disconnect
    // therefore has to come after this line and before the new connection, which it would
    // otherwise remove as well.
    QPushButton* aboutQt = box.addButton(QCoreApplication::translate("tallow::MainWindow", "About &Qt"), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // The About Qt button opens Qt's box over this one; the About box stays until OK.
    aboutQt->disconnect();
    QObject::connect(aboutQt, &QPushButton::clicked, &box, [&box] { QMessageBox::aboutQt(&box); });
    box.exec();
}

QString QtPrompter::existingDirectory(const QString& caption, const QString& dir) {
    return QFileDialog::getExistingDirectory(parent_, caption, dir);
}

}  // namespace tallow

#pragma once
// Every message box and standard dialog of the window goes through a Prompter, so that
// tests can answer them from a script while the program shows Qt's real dialogs.

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <utility>

class QWidget;

namespace tallow {

class Prompter {
public:
    virtual ~Prompter() = default;

    virtual QMessageBox::StandardButton information(const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok) = 0;
    virtual QMessageBox::StandardButton warning(const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok) = 0;
    virtual QMessageBox::StandardButton critical(const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok) = 0;
    // `defaultButton` answers Return; NoButton leaves the choice to the style.
    virtual QMessageBox::StandardButton question(
        const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;
    // A question whose buttons say what they do ("Overwrite", "Save As..."): each standard
    // button, which gives the button its role and is the answer, shows the text paired with it.
    // Escape and closing the box answer Cancel.
    using ButtonTexts = QList<std::pair<QMessageBox::StandardButton, QString>>;
    virtual QMessageBox::StandardButton choice(const QString& title, const QString& text, const ButtonTexts& buttons,
                                               QMessageBox::StandardButton defaultButton) = 0;

    // File dialogs: the chosen path(s), empty when cancelled.
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QStringList openFileNames(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;

    // Input dialogs: `ok` (may be null) tells whether the user accepted.
    virtual QString text(const QString& title, const QString& label, const QString& initial, bool* ok) = 0;
    virtual QString multiLineText(const QString& title, const QString& label, const QString& initial,
                                  bool* ok) = 0;
    virtual QString item(const QString& title, const QString& label, const QStringList& items, int current,
                         bool editable, bool* ok) = 0;
    virtual int integer(const QString& title, const QString& label, int value, int min, int max, int step,
                        bool* ok) = 0;
    // A choice among fixed `items`: the position of the one chosen, -1 when cancelled. Callers
    // act on the position, never on the text, which a translation changes.
    int choiceIndex(const QString& title, const QString& label, const QStringList& items, int current);

    // A modal information box with a detailed text (a command's report).
    virtual void summary(const QString& title, const QString& text, const QString& detailedText) = 0;

    // A command's report: the summary `text` above `reportText` in a fixed-width font, in a
    // resizable dialog that can copy it.
    virtual void report(const QString& title, const QString& text, const QString& reportText) = 0;
    // The About box: the program's icon, `text`, and a way to Qt's own About box.
    virtual void about(const QString& title, const QString& text) = 0;
    // A folder chooser: the chosen folder, empty when cancelled.
    virtual QString existingDirectory(const QString& caption, const QString& dir) = 0;
};

// Qt's standard dialogs, parented to `parent`. Message and dialog texts are shown as plain
// text, since they carry paths, error texts and notes.
class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* parent) : parent_(parent) {}

    QMessageBox::StandardButton information(const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons) override;
    QMessageBox::StandardButton warning(const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons) override;
    QMessageBox::StandardButton critical(const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons) override;
    QMessageBox::StandardButton question(const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    QMessageBox::StandardButton choice(const QString& title, const QString& text, const ButtonTexts& buttons,
                                       QMessageBox::StandardButton defaultButton) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QStringList openFileNames(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString text(const QString& title, const QString& label, const QString& initial, bool* ok) override;
    QString multiLineText(const QString& title, const QString& label, const QString& initial,
                          bool* ok) override;
    QString item(const QString& title, const QString& label, const QStringList& items, int current,
                 bool editable, bool* ok) override;
    int integer(const QString& title, const QString& label, int value, int min, int max, int step,
                bool* ok) override;
    void summary(const QString& title, const QString& text, const QString& detailedText) override;
    void report(const QString& title, const QString& text, const QString& reportText) override;
    void about(const QString& title, const QString& text) override;
    QString existingDirectory(const QString& caption, const QString& dir) override;

private:
    QMessageBox::StandardButton box(QMessageBox::Icon icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    QWidget* parent_;
};

}  // namespace tallow

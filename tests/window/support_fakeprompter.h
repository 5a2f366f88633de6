#pragma once
// A scripted Prompter: records every prompt and answers from a queue, in order. A prompt of
// another kind than the next scripted answer, or one with no answer left, fails the test.

#include "app/window/prompter.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tallow::testing {

struct Prompt {
    QString kind;   // "information", "warning", "critical", "question", "openFileName", ...
    QString title;  // title or caption
    QString text;   // message text or input label
    QString detail; // summary's detailed text
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;  // questions
    QString dir;
    QString filter;
    QString initial;
    QStringList items;
    int current = -1;
};

struct Answer {
    QString kind;
    QMessageBox::StandardButton button = QMessageBox::Ok;
    QString text;       // path, text or item
    QStringList paths;  // openFileNames
    int value = 0;      // integer
    bool ok = true;     // accepted (input dialogs)
};

class FakePrompter : public Prompter {
public:
    ~FakePrompter() override;

    // Script the next answers.
    FakePrompter& button(const QString& kind, QMessageBox::StandardButton b);
    FakePrompter& path(const QString& kind, const QString& p);  // empty: cancelled
    FakePrompter& paths(const QStringList& p);
    FakePrompter& input(const QString& kind, const QString& text, bool ok = true);
    FakePrompter& integer(int value, bool ok = true);
    // Every message box (information, warning, critical, summary) gets OK; scripted answers
    // are then needed only for questions and dialogs.
    FakePrompter& acceptMessages(bool accept = true) { acceptMessages_ = accept; return *this; }

    QList<Prompt> prompts;
    int unanswered() const { return static_cast<int>(answers_.size()); }
    int unexpected = 0;
    // The prompts of one kind, in order.
    QList<Prompt> ofKind(const QString& kind) const;

    QMessageBox::StandardButton information(const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons) override;
    QMessageBox::StandardButton warning(const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons) override;
    QMessageBox::StandardButton critical(const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons) override;
    QMessageBox::StandardButton question(const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    // Recorded as "choice": the button texts in `items`, the buttons in `buttons`; answered
    // with button("choice", ...).
    QMessageBox::StandardButton choice(const QString& title, const QString& text, const ButtonTexts& buttons,
                                       QMessageBox::StandardButton defaultButton) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QStringList openFileNames(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString text(const QString& title, const QString& label, const QString& initial, bool* ok) override;
    QString multiLineText(const QString& title, const QString& label, const QString& initial, bool* ok) override;
    QString item(const QString& title, const QString& label, const QStringList& items, int current,
                 bool editable, bool* ok) override;
    int integer(const QString& title, const QString& label, int value, int min, int max, int step,
                bool* ok) override;
    void summary(const QString& title, const QString& text, const QString& detailedText) override;
    // Recorded as "report" (the report text in `detail`) and "about"; both are message boxes.
    void report(const QString& title, const QString& text, const QString& reportText) override;
    void about(const QString& title, const QString& text) override;
    QString existingDirectory(const QString& caption, const QString& dir) override;

private:
    // Records the prompt and takes the next answer; a mismatch fails the running test.
    Answer take(const Prompt& prompt);
    QMessageBox::StandardButton messageBox(Prompt prompt);

    QList<Answer> answers_;
    bool acceptMessages_ = false;
};

}  // namespace tallow::testing

/*
 * Answers a command's dialogs from a script and keeps a log of what was asked. The scripting
 * methods append to answers_; each dialog method packs its arguments into a Prompt and hands it to
 * take(), which logs it and picks the reply from the front of the queue. The dialog method then
 * passes on only the fields its caller can use. Answers must be scripted in the order the command
 * asks, since take() does not search further back in the queue.
 */
#include "support_fakeprompter.h"

#include <QTest>

namespace tallow::testing {

namespace {
Prompt makePrompt(const char* kind, const QString& title, const QString& text = QString()) {
    Prompt p;
    p.kind = QString::fromLatin1(kind);
    p.title = title;
    p.text = text;
    return p;
}

// The kinds that acceptMessages() may answer by itself. Question and choice are left out, so they
// need a scripted button.
bool isMessage(const QString& kind) {
    return kind == QLatin1String("information") || kind == QLatin1String("warning") ||
           kind == QLatin1String("critical") || kind == QLatin1String("summary") ||
           kind == QLatin1String("report") || kind == QLatin1String("about");
}
Prompt withButtons(Prompt p, QMessageBox::StandardButtons buttons) {
    p.buttons = buttons;
    return p;
}

}  // namespace

FakePrompter::~FakePrompter() = default;

// The kind is not checked here; a misspelt one shows up only when take() compares it with a
// prompt.
FakePrompter& FakePrompter::button(const QString& kind, QMessageBox::StandardButton b) {
    Answer a;
    a.kind = kind;
    a.button = b;
    answers_.append(a);
    return *this;
}

FakePrompter& FakePrompter::path(const QString& kind, const QString& p) {
    Answer a;
    a.kind = kind;
    a.text = p;
    answers_.append(a);
    return *this;
}

FakePrompter& FakePrompter::paths(const QStringList& p) {
    Answer a;
    a.kind = QStringLiteral("openFileNames");
    a.paths = p;
    answers_.append(a);
    return *this;
}

FakePrompter& FakePrompter::input(const QString& kind, const QString& text, bool ok) {
    Answer a;
    a.kind = kind;
    a.text = text;
    a.ok = ok;
    answers_.append(a);
    return *this;
}

FakePrompter& FakePrompter::integer(int value, bool ok) {
    Answer a;
    a.kind = QStringLiteral("integer");
    a.value = value;
    a.ok = ok;
    answers_.append(a);
    return *this;
}

QList<Prompt> FakePrompter::ofKind(const QString& kind) const {
    QList<Prompt> out;
    for (const Prompt& p : prompts)
        if (p.kind == kind) out.append(p);
    return out;
}

// Logging comes first, so prompts also holds the ones that fail the test.
Answer FakePrompter::take(const Prompt& prompt) {
    prompts.append(prompt);
    // Only the front answer is compared, and it stays queued when the kinds differ. A scripted
    // answer wins over acceptMessages(), so one warning can get Cancel while others get OK.
    if (!answers_.isEmpty() && answers_.first().kind == prompt.kind) return answers_.takeFirst();
    // With a question next in the queue, a warning arriving here gets OK and the question's answer
    // keeps its place.
    if (acceptMessages_ && isMessage(prompt.kind)) {
        Answer ok;
        ok.kind = prompt.kind;
        return ok;
    }
    ++unexpected;
    const QByteArray message = (QStringLiteral("unexpected prompt: ") + prompt.kind + QStringLiteral(" \"") +
                                prompt.title + QStringLiteral("\": ") + prompt.text +
                                (answers_.isEmpty() ? QStringLiteral(" (no answer scripted)")
                                                    : QStringLiteral(" (expected ") + answers_.first().kind + ")"))
                                   .toUtf8();
    // qFail can return to this point, so a value still has to be handed to the command.
    QTest::qFail(message.constData(), __FILE__, __LINE__);
    // A refusal, so that the command under test stops instead of acting on a guess.
    Answer refuse;
    refuse.kind = prompt.kind;
    // Cancel serves the message boxes and ok false the input dialogs; file dialogs pass on the
    // empty text or paths as a cancel.
    refuse.button = QMessageBox::Cancel;
    refuse.ok = false;
    return refuse;
}

QMessageBox::StandardButton FakePrompter::messageBox(Prompt prompt) { return take(prompt).button; }

QMessageBox::StandardButton FakePrompter::information(const QString& title, const QString& text,
                                                      QMessageBox::StandardButtons buttons) {
    return messageBox(withButtons(makePrompt("information", title, text), buttons));
}

QMessageBox::StandardButton FakePrompter::warning(const QString& title, const QString& text,
                                                  QMessageBox::StandardButtons buttons) {
    return messageBox(withButtons(makePrompt("warning", title, text), buttons));
}

QMessageBox::StandardButton FakePrompter::critical(const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons) {
    return messageBox(withButtons(makePrompt("critical", title, text), buttons));
}

QMessageBox::StandardButton FakePrompter::question(const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) {
    Prompt p = withButtons(makePrompt("question", title, text), buttons);
    p.defaultButton = defaultButton;
    return messageBox(p);
}

QMessageBox::StandardButton FakePrompter::choice(const QString& title, const QString& text,
                                                 const ButtonTexts& buttons,
                                                 QMessageBox::StandardButton defaultButton) {
    Prompt p = makePrompt("choice", title, text);
    // Flags hold neither order nor wording, so the labels go to items in the order given.
    for (const auto& [button, label] : buttons) {
        p.buttons |= button;
        p.items << label;
    }
    p.defaultButton = defaultButton;
    return messageBox(p);
}

QString FakePrompter::openFileName(const QString& caption, const QString& dir, const QString& filter) {
    Prompt p = makePrompt("openFileName", caption);
    p.dir = dir;
    p.filter = filter;
    return take(p).text;
}

QStringList FakePrompter::openFileNames(const QString& caption, const QString& dir, const QString& filter) {
    Prompt p = makePrompt("openFileNames", caption);
    p.dir = dir;
    p.filter = filter;
    return take(p).paths;
}

QString FakePrompter::saveFileName(const QString& caption, const QString& dir, const QString& filter) {
    Prompt p = makePrompt("saveFileName", caption);
    p.dir = dir;
    p.filter = filter;
    return take(p).text;
}

QString FakePrompter::text(const QString& title, const QString& label, const QString& initial, bool* ok) {
    Prompt p = makePrompt("text", title, label);
    p.initial = initial;
    const Answer a = take(p);
    if (ok != nullptr) *ok = a.ok;
    // A cancel yields an empty string, not the initial text, so a caller has to look at ok to tell
    // it from accepted empty input.
    return a.ok ? a.text : QString();
}

QString FakePrompter::multiLineText(const QString& title, const QString& label, const QString& initial, bool* ok) {
    Prompt p = makePrompt("multiLineText", title, label);
    p.initial = initial;
    const Answer a = take(p);
    if (ok != nullptr) *ok = a.ok;
    return a.ok ? a.text : QString();
}

QString FakePrompter::item(const QString& title, const QString& label, const QStringList& items, int current,
                           bool editable, bool* ok) {
    Q_UNUSED(editable);
    Prompt p = makePrompt("item", title, label);
    p.items = items;
    p.current = current;
    const Answer a = take(p);
    if (ok != nullptr) *ok = a.ok;
    return a.ok ? a.text : QString();
}

int FakePrompter::integer(const QString& title, const QString& label, int value, int min, int max, int step,
                          bool* ok) {
    // The limits are neither applied nor recorded: a scripted 500 comes back as 500 even if max is
    // 100.
    Q_UNUSED(min);
    Q_UNUSED(max);
    Q_UNUSED(step);
    Prompt p = makePrompt("integer", title, label);
    p.current = value;
    const Answer a = take(p);
    if (ok != nullptr) *ok = a.ok;
    // A cancel hands back the starting value: with value 7 and the step integer! the result is 7
    // and ok is false.
    return a.ok ? a.value : value;
}

void FakePrompter::summary(const QString& title, const QString& text, const QString& detailedText) {
    Prompt p = makePrompt("summary", title, text);
    p.detail = detailedText;
    // The reply is dropped, but the call still uses up a scripted summary answer at the front of
    // the queue.
    take(p);
}

void FakePrompter::report(const QString& title, const QString& text, const QString& reportText) {
    Prompt p = makePrompt("report", title, text);
    p.detail = reportText;
    take(p);
}

// script() has no step for this kind; queue it with button() or turn on acceptMessages().
void FakePrompter::about(const QString& title, const QString& text) { take(makePrompt("about", title, text)); }

QString FakePrompter::existingDirectory(const QString& caption, const QString& dir) {
    Prompt p = makePrompt("existingDirectory", caption);
    p.dir = dir;
    // Scripted through path() with kind existingDirectory, as script() has no such step; an empty
    // path stands for a cancel.
    return take(p).text;
}

}  // namespace tallow::testing

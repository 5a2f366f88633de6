/*
 * Turns one-line steps into queued FakePrompter answers, runs window commands against them, and
 * copies out document contents for before-and-after comparison. Answers have to be in the queue
 * before a command is triggered, because the prompter replies from that queue when the command
 * asks. The snapshot helpers return copies, so a later edit to the window does not change them.
 */
#include "support_editing.h"

#include "support_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace tallow::testing::editing {

void script(FakePrompter& prompter, const QStringList& steps) {
    for (const QString& step : steps) {
        // Only the first '=' splits a step, so text=a=b gives kind text and value a=b.
        const qsizetype eq = step.indexOf(QLatin1Char('='));
        const bool cancelled = step.endsWith(QLatin1Char('!'));
        const QString kind = eq >= 0 ? step.left(eq) : cancelled ? step.chopped(1) : step;
        const QString value = eq >= 0 ? step.mid(eq + 1) : QString();
        if (kind == QLatin1String("question")) {
            prompter.button(kind, value == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No);
        } else if (kind == QLatin1String("warning") || kind == QLatin1String("critical") ||
                   kind == QLatin1String("information") || kind == QLatin1String("summary") ||
                   kind == QLatin1String("report")) {
            prompter.button(kind, QMessageBox::Ok);
        } else if (kind == QLatin1String("openFileName") || kind == QLatin1String("saveFileName")) {
            prompter.path(kind, value);
        } else if (kind == QLatin1String("openFileNames")) {
            // Splitting an empty string would give a list with one empty name, so an empty value
            // is turned into an empty list instead.
            prompter.paths(value.isEmpty() ? QStringList() : value.split(QLatin1Char('|')));
        } else if (kind == QLatin1String("integer")) {
            // For integer! the value is empty and toInt gives 0; that 0 is never returned to the
            // command, because ok is false.
            prompter.integer(value.toInt(), !cancelled);
        } else if (kind == QLatin1String("text") || kind == QLatin1String("item") ||
                   kind == QLatin1String("multiLineText")) {
            prompter.input(kind, value, !cancelled);
        } else {
            QTest::qFail(qPrintable(QStringLiteral("bad script step ") + step), __FILE__, __LINE__);
        }
    }
}

void runCommand(MainWindow& window, FakePrompter& prompter, const QString& action, const QStringList& steps) {
    script(prompter, steps);
    trigger(&window, action);
}

void touchDocument(MainWindow& window, FakePrompter& prompter) {
    selectRecord(window, 0);
    // Flags of 42 become text=0x002a. The document needs at least one record.
    runCommand(window, prompter, QStringLiteral("Edit &flags..."),
               {QStringLiteral("text=0x%1").arg(window.database().records.at(0).flags, 4, 16, QLatin1Char('0'))});
    QVERIFY(window.isModified());
    // Forgets the flags prompt, so the caller's later checks see only prompts raised after this
    // edit.
    prompter.prompts.clear();
}

QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList backupsBeside(const QString& path) {
    const QFileInfo info(path);
    // For a.idx the pattern takes a.idx.1.bak but not a.idx.bak, which lacks the middle part.
    return QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".*.bak")}, QDir::Files, QDir::Name);
}

QByteArray storedPayload(const MainWindow& window, int index) {
    const Payload& payload = window.database().records.at(static_cast<std::size_t>(index)).payload;
    return QByteArray(reinterpret_cast<const char*>(payload.data()), static_cast<qsizetype>(payload.size()));
}

QList<std::uint32_t> gidsOf(const Database& db) {
    QList<std::uint32_t> out;
    for (const Record& r : db.records) out.append(r.gid);
    return out;
}

// The gids, flags and payloads lists run in record order, so swapping two records that differ also
// shows as a change.
DocumentState stateOf(const MainWindow& window) {
    DocumentState state;
    state.title = window.windowTitle();
    state.modified = window.isModified();
    state.filePath = window.filePath();
    state.header = window.database().header;
    state.gids = gidsOf(window.database());
    for (int i = 0; i < static_cast<int>(window.database().records.size()); ++i) {
        state.flags.append(window.database().records[static_cast<std::size_t>(i)].flags);
        state.payloads.append(storedPayload(window, i));
    }
    return state;
}

}  // namespace tallow::testing::editing

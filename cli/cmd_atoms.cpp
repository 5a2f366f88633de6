// atoms FILE REC [--atoms TSV]: the Atoms pane text of one record.
#include "cli/common.h"

#include "app/headless/atomtablefile.h"
#include "atoms/panetext.h"
#include "core/vocabulary.h"

namespace tallow::cli {
namespace {

int runAtoms(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("REC"), QStringLiteral("Record index, or 0x-gid."));
    const QCommandLineOption atomsOption(
        QStringLiteral("atoms"), QStringLiteral("Atom-name file to use instead of the one found at start-up."),
        QStringLiteral("TSV"));
    parser.addOption(atomsOption);
    int code = 0;
    if (!parseArgs(parser, QStringLiteral("atoms FILE REC [--atoms TSV]"), args, 2, code)) return code;

    const QStringList positional = parser.positionalArguments();
    const std::optional<Database> db = loadValid(positional.at(0));
    if (!db) return kExitFailed;
    const std::optional<std::size_t> index = resolveRecord(*db, positional.at(1));
    if (!index) return kExitFailed;

    AtomTable table;
    if (parser.isSet(atomsOption)) {
        // A file named on the command line must load; a mistyped path should not pass as "unresolved".
        if (!table.loadFile(toPath(parser.value(atomsOption))))
            return fail(QStringLiteral("cannot read atom-name file: ") + parser.value(atomsOption));
    } else {
        // Like the window: a found file that does not load leaves the names unresolved (see the note).
        loadAtomTableFile(table);
    }

    const Record& record = db->records[*index];
    if (record.typeLetter() != 'a') {
        printOut(QStringLiteral("(not an atom record)"));
        return kExitOk;
    }
    Bytes scratch;
    const std::string text = atomsPaneText(decodedView(record, scratch), table);
    // Through QString, as the pane reads it: bytes that are not UTF-8 show as replacement characters.
    const QByteArray shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    printOut(shown.isEmpty() ? QByteArray("\n") : shown);
    return kExitOk;
}

const Registration reg{{"atoms", "atoms FILE REC [--atoms TSV]",
                        "The atom listing of an atom record, as the Atoms pane shows it.", 60, &runAtoms}};

}  // namespace
}  // namespace tallow::cli

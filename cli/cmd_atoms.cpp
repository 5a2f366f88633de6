// atoms FILE REC [--atoms TSV]: the Atoms pane text of one record.
#include "cli/common.h"

#include "app/headless/atomtablefile.h"
#include "atoms/panetext.h"
#include "core/vocabulary.h"

#include <cstdio>
#include <string>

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
    const AtomListing listing(decodedView(record, scratch), table);
    // Written a batch of lines at a time, so a huge stream never needs its whole listing in memory.
    // Through QString, as the pane reads it: bytes that are not UTF-8 show as replacement
    // characters. Batches end at line feeds, which no UTF-8 sequence contains.
    constexpr std::size_t kBatchLines = 16384;
    std::string batch;
    char last = 0;
    for (std::size_t from = 0; from < listing.lineCount(); from += kBatchLines) {
        batch.clear();
        listing.appendLines(batch, from, from + kBatchLines);
        if (batch.empty()) continue;
        const QByteArray shown = QString::fromUtf8(batch.data(), static_cast<qsizetype>(batch.size())).toUtf8();
        std::fwrite(shown.constData(), 1, static_cast<std::size_t>(shown.size()), stdout);
        last = shown.back();
    }
    if (last != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
    return kExitOk;
}

const Registration reg{{"atoms", "atoms FILE REC [--atoms TSV]",
                        "The atom listing of an atom record, as the Atoms pane shows it.", 60, &runAtoms}};

}  // namespace
}  // namespace tallow::cli

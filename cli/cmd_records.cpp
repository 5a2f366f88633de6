// issues, payload and hexdump: reading one file's issues and one record's bytes.
#include "cli/common.h"

#include "core/reader.h"
#include "core/vocabulary.h"


namespace tallow::cli {
namespace {

// A file that does not load is a failure, but a loaded file with issues still ends in kExitOk.
// Without issues the text form prints nothing at all, and the JSON form gives an empty array.
int runIssues(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object: the issues as {filePos, text} objects."));
    parser.addOption(json);
    int code = 0;
    if (!parseArgs(parser, QStringLiteral("issues FILE [--json]"), args, 1, code)) return code;
    const auto db = loadValid(parser.positionalArguments().at(0));
    if (!db) return kExitFailed;
    if (parser.isSet(json)) {
        QJsonArray array;
        for (const ParseIssue& issue : db->issues)
            array.append(QJsonObject{{QStringLiteral("filePos"), static_cast<qint64>(issue.filePos)},
                                     {QStringLiteral("text"), QString::fromStdString(issue.text)}});
        printJson(QJsonObject{{QStringLiteral("issues"), array}});
        return kExitOk;
    }
    QString out;
    for (const ParseIssue& issue : db->issues)
        out += QString::number(static_cast<qulonglong>(issue.filePos)) + '\t' + QString::fromStdString(issue.text) + '\n';
    printText(out);
    return kExitOk;
}

// Both lookups report their own failure, so this function only passes the exit code on. Standard
// output stays empty unless the record was found.
int runPayload(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("REC"), QStringLiteral("Record index, or 0x-gid."));
    const QCommandLineOption raw(QStringLiteral("raw"), QStringLiteral("The stored bytes, still coded when enc is set."));
    parser.addOption(raw);
    int code = 0;
    if (!parseArgs(parser, QStringLiteral("payload FILE REC [--raw]"), args, 2, code)) return code;
    const auto db = loadValid(parser.positionalArguments().at(0));
    if (!db) return kExitFailed;
    const auto index = resolveRecord(*db, parser.positionalArguments().at(1));
    if (!index) return kExitFailed;
    const Record& r = db->records[*index];
    // Handed to decodedView as working space, so it has to outlive every use of the view below.
    Bytes scratch;
    // With --raw the stored payload is viewed directly and scratch stays unused.
    const ByteView bytes = parser.isSet(raw) ? r.payload.view() : decodedView(r, scratch);
    // Binary output: written exactly, no line feed added.
    writeOut(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return kExitOk;
}

// Dumps the decoded payload; unlike payload, it offers no way to see the stored bytes.
int runHexdump(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("REC"), QStringLiteral("Record index, or 0x-gid."));
    const QCommandLineOption limit(QStringLiteral("limit"), QStringLiteral("Bytes to dump (default 8192)."),
                                   QStringLiteral("N"), QStringLiteral("8192"));
    parser.addOption(limit);
    int code = 0;
    if (!parseArgs(parser, QStringLiteral("hexdump FILE REC [--limit N]"), args, 2, code)) return code;
    bool ok = false;
    // Read before the database is loaded, so a value such as "12k" is answered as a usage error
    // without touching FILE. Without the option the parser supplies its default text, "8192", and
    // the same conversion handles it.
    const qulonglong n = parser.value(limit).toULongLong(&ok);
    if (!ok)
        return usageError(QStringLiteral("--limit takes a whole number of bytes"),
                          QStringLiteral("hexdump FILE REC [--limit N]"));
    const auto db = loadValid(parser.positionalArguments().at(0));
    if (!db) return kExitFailed;
    const auto index = resolveRecord(*db, parser.positionalArguments().at(1));
    if (!index) return kExitFailed;
    Bytes scratch;
    printText(QString::fromStdString(hexDump(decodedView(db->records[*index], scratch), n)));
    return kExitOk;
}

// The numbers 20, 40 and 50 fix where the three commands stand among all the others. They leave
// gaps, so a new command can be placed between two of them without renumbering.
const Registration issuesReg{{"issues", "issues FILE [--json]", "The reader's issues: file position, a tab, the text.", 20, &runIssues}};
const Registration payloadReg{{"payload", "payload FILE REC [--raw]", "A record's decoded payload bytes to standard output.", 40, &runPayload}};
const Registration hexdumpReg{{"hexdump", "hexdump FILE REC [--limit N]", "A hex dump of a record's decoded payload.", 50, &runHexdump}};

}  // namespace
}  // namespace tallow::cli

// pack DIR OUT [--json] [--drop-missing] [--add]: the database a raw extraction's folder
// describes, with the files' current bytes as the payloads, written through the safe save.
#include "cli/common.h"

#include "app/headless/pack.h"
#include "core/vocabulary.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

namespace tallow::cli {
namespace {

// One text serves the parser's help, the usage errors and the command's registration, so the three
// cannot drift apart.
constexpr const char* kSynopsis = "pack DIR OUT [--json] [--drop-missing] [--add]";

QString gidString(std::uint32_t gid) { return QString::fromStdString(gidText(gid)); }

// Builds the --json report after a successful save: the four lists from packing are laid over the
// fields savedJson gives every writing command. The casts to qint64 are needed because QJsonValue
// has no constructor for the unsigned types, and a bare one would be ambiguous.
QJsonObject reportJson(const PackResult& result, const QString& dir, const QString& out, const SaveOutcome& saved) {
    QJsonArray replaced, dropped, unlisted, added;
    // A gid is given twice, as a number under "gid" and as text under "gidHex", and both come from
    // the same field.
    for (const PackReplaced& r : result.replaced)
        replaced.append(QJsonObject{{QStringLiteral("index"), static_cast<qint64>(r.index)},
                                    {QStringLiteral("gid"), static_cast<qint64>(r.gid)},
                                    {QStringLiteral("gidHex"), gidString(r.gid)},
                                    {QStringLiteral("file"), pathJson(r.file)},
                                    {QStringLiteral("oldSize"), static_cast<qint64>(r.oldSize)},
                                    {QStringLiteral("newSize"), static_cast<qint64>(r.newSize)}});
    for (const PackDropped& d : result.dropped)
        dropped.append(QJsonObject{{QStringLiteral("index"), static_cast<qint64>(d.index)},
                                   {QStringLiteral("gid"), static_cast<qint64>(d.gid)},
                                   {QStringLiteral("gidHex"), gidString(d.gid)},
                                   {QStringLiteral("file"), pathJson(d.file)}});
    // Names pass through pathJson like the paths, so a name with bytes that are not text still
    // reaches the reader of the JSON, as "pathBytes".
    for (const QString& name : result.unlisted) unlisted.append(pathJson(name));
    // "type" is null for a letter knownTypeName does not know, while "typeLetter" still holds the
    // letter: 'p' fills both, 'x' only the second.
    for (const PackAdded& a : result.added)
        added.append(QJsonObject{{QStringLiteral("file"), pathJson(a.file)},
                                 {QStringLiteral("index"), static_cast<qint64>(a.index)},
                                 {QStringLiteral("gid"), static_cast<qint64>(a.gid)},
                                 {QStringLiteral("gidHex"), gidString(a.gid)},
                                 {QStringLiteral("type"), knownTypeName(a.typeLetter)},
                                 {QStringLiteral("typeLetter"), typeLetterText(a.typeLetter)},
                                 {QStringLiteral("size"), static_cast<qint64>(a.size)}});
    // Brings output, recordCount, backup and notesBackup. QJsonObject::insert replaces a key that
    // is already there, so a key added below must not reuse one of these names.
    QJsonObject object = savedJson(result.database, out, saved);
    object.insert(QStringLiteral("dir"), pathJson(dir));
    object.insert(QStringLiteral("replacedCount"), static_cast<qint64>(result.replaced.size()));
    object.insert(QStringLiteral("droppedCount"), static_cast<qint64>(result.dropped.size()));
    object.insert(QStringLiteral("unlistedCount"), static_cast<qint64>(result.unlisted.size()));
    object.insert(QStringLiteral("addedCount"), static_cast<qint64>(result.added.size()));
    object.insert(QStringLiteral("replaced"), replaced);
    object.insert(QStringLiteral("dropped"), dropped);
    object.insert(QStringLiteral("unlisted"), unlisted);
    object.insert(QStringLiteral("added"), added);
    return object;
}

// Runs in the order check, pack, save, report. Nothing is written to OUT until the whole folder
// has been packed, so a failed pack leaves an existing OUT as it was.
int runPack(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("A folder made by 'extract --raw'."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The database to write."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON object: what was written."));
    const QCommandLineOption dropMissing(QStringLiteral("drop-missing"),
                                         QStringLiteral("Leave out the records whose file is missing."));
    const QCommandLineOption add(QStringLiteral("add"),
                                 QStringLiteral("Add the files the manifest does not name as new records."));
    parser.addOption(json);
    parser.addOption(dropMissing);
    parser.addOption(add);
    int code = 0;
    if (!parseArgs(parser, QString::fromLatin1(kSynopsis), args, 2, code)) return code;
    const QString dir = parser.positionalArguments().at(0);
    const QString out = parser.positionalArguments().at(1);
    // Refuses a bad use of "-" before the folder is read, and code then already holds the exit
    // code to return.
    if (!checkStdoutTarget(out, parser.isSet(json), QString::fromLatin1(kSynopsis), code)) return code;

    PackOptions options;
    options.dropMissing = parser.isSet(dropMissing);
    options.add = parser.isSet(add);
    PackResult result;
    {
        // The block ends the progress before anything else is printed: the destructor closes the
        // drawn line with a line feed. std::ref makes the calls reach this very object, whose
        // destructor has to know whether something was drawn.
        TerminalProgress progress("reading");
        result = packFolder(dir, options, std::ref(progress));
    }
    if (!result.ok) return fail(QStringLiteral("could not pack %1: %2").arg(shown(dir), result.error));

    if (parser.isSet(json)) {
        // The save is quiet here, since its "wrote" line would break the JSON. On failure the
        // message goes to standard error and no object is printed.
        const SaveOutcome saved = saveAndReport(result.database, out, true, result.notes);
        if (!saved.ok) return kExitFailed;
        printJson(reportJson(result, dir, out, saved));
        return kExitOk;
    }
    // Written to standard output, the file is all that goes there.
    if (!isStdStream(out)) {
        QString text;
        // Queued before the save, so these lines come ahead of the "wrote" line and are shown even
        // when the save then fails.
        for (const QString& line : packReportLines(result)) text += line + '\n';
        if (!text.isEmpty()) printText(text);
    }
    // ok is also false when the database was written but its notes were not, so that case ends in
    // kExitFailed too.
    return saveAndReport(result.database, out, false, result.notes).ok ? kExitOk : kExitFailed;
}

// Constructed before main runs, which is what puts the command on the list. The 68 is its sort
// position: after picture (65), before repair (100).
const Registration reg{{"pack", kSynopsis,
                        "Build a database from a folder made by 'extract --raw' (edited, missing and new files).",
                        68, &runPack}};

}  // namespace
}  // namespace tallow::cli

// pack DIR OUT [--json] [--drop-missing] [--add]: the database a raw extraction's folder
// describes, with the files' current bytes as the payloads, written through the safe save.
#include "cli/common.h"

#include "app/headless/pack.h"
#include "core/vocabulary.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tallow::cli {
namespace {

constexpr const char* kSynopsis = "pack DIR OUT [--json] [--drop-missing] [--add]";

// A file name as the JSON documents give it: {"path": TEXT} where the name is UTF-8; where it
// is not, TEXT has U+FFFD for each byte that is not, and "pathBytes" holds the exact bytes in
// base64.
QJsonObject packPathJson(const QString& path) {
    const QByteArray bytes = fileNameBytes(path);
    QJsonObject object{{QStringLiteral("path"), QString::fromUtf8(bytes)}};
    if (hasKeptBytes(path)) object.insert(QStringLiteral("pathBytes"), QString::fromLatin1(bytes.toBase64()));
    return object;
}

QJsonValue optionalPathJson(const QString& path) {
    return path.isEmpty() ? QJsonValue() : QJsonValue(packPathJson(path));
}

QString gidString(std::uint32_t gid) { return QString::fromStdString(gidText(gid)); }

QJsonObject reportJson(const PackResult& result, const QString& dir, const QString& out, const DatabaseSave& saved) {
    QJsonArray replaced, dropped, unlisted, added;
    for (const PackReplaced& r : result.replaced)
        replaced.append(QJsonObject{{QStringLiteral("index"), static_cast<qint64>(r.index)},
                                    {QStringLiteral("gid"), static_cast<qint64>(r.gid)},
                                    {QStringLiteral("gidHex"), gidString(r.gid)},
                                    {QStringLiteral("file"), packPathJson(r.file)},
                                    {QStringLiteral("oldSize"), static_cast<qint64>(r.oldSize)},
                                    {QStringLiteral("newSize"), static_cast<qint64>(r.newSize)}});
    for (const PackDropped& d : result.dropped)
        dropped.append(QJsonObject{{QStringLiteral("index"), static_cast<qint64>(d.index)},
                                   {QStringLiteral("gid"), static_cast<qint64>(d.gid)},
                                   {QStringLiteral("gidHex"), gidString(d.gid)},
                                   {QStringLiteral("file"), packPathJson(d.file)}});
    for (const QString& name : result.unlisted) unlisted.append(packPathJson(name));
    for (const PackAdded& a : result.added)
        added.append(QJsonObject{{QStringLiteral("file"), packPathJson(a.file)},
                                 {QStringLiteral("index"), static_cast<qint64>(a.index)},
                                 {QStringLiteral("gid"), static_cast<qint64>(a.gid)},
                                 {QStringLiteral("gidHex"), gidString(a.gid)},
                                 {QStringLiteral("type"), knownTypeName(a.typeLetter)},
                                 {QStringLiteral("typeLetter"), typeLetterText(a.typeLetter)},
                                 {QStringLiteral("size"), static_cast<qint64>(a.size)}});
    return QJsonObject{{QStringLiteral("formatVersion"), 2},
                       {QStringLiteral("dir"), packPathJson(dir)},
                       {QStringLiteral("output"), packPathJson(out)},
                       {QStringLiteral("backup"), optionalPathJson(saved.backupPath)},
                       {QStringLiteral("notesBackup"), optionalPathJson(saved.notesBackupPath)},
                       {QStringLiteral("recordCount"), static_cast<qint64>(result.database.records.size())},
                       {QStringLiteral("replacedCount"), static_cast<qint64>(result.replaced.size())},
                       {QStringLiteral("droppedCount"), static_cast<qint64>(result.dropped.size())},
                       {QStringLiteral("unlistedCount"), static_cast<qint64>(result.unlisted.size())},
                       {QStringLiteral("addedCount"), static_cast<qint64>(result.added.size())},
                       {QStringLiteral("replaced"), replaced},
                       {QStringLiteral("dropped"), dropped},
                       {QStringLiteral("unlisted"), unlisted},
                       {QStringLiteral("added"), added}};
}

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

    PackOptions options;
    options.dropMissing = parser.isSet(dropMissing);
    options.add = parser.isSet(add);
    PackResult result;
    {
        TerminalProgress progress("reading");
        result = packFolder(dir, options, std::ref(progress));
    }
    if (!result.ok) return fail(QStringLiteral("could not pack %1: %2").arg(shown(dir), result.error));

    const DatabaseSave saved = saveDatabaseWithNotes(result.database, out, &result.notes);
    if (!saved.ok) {
        QString message = QStringLiteral("could not write ") + shown(out);
        if (!saved.error.isEmpty()) message += QStringLiteral(": ") + saved.error;
        if (!saved.backupPath.isEmpty()) message += QStringLiteral(" (backup: %1)").arg(shown(saved.backupPath));
        return fail(message);
    }
    if (!saved.notesOk) warn(QStringLiteral("warning: could not write %1.notes").arg(shown(out)));
    if (parser.isSet(json)) {
        printJson(reportJson(result, dir, out, saved));
        return kExitOk;
    }
    QString text;
    for (const QString& line : packReportLines(result)) text += line + '\n';
    text += QStringLiteral("wrote %1 (%2 records)\n").arg(shown(out), QString::number(result.database.records.size()));
    if (!saved.backupPath.isEmpty()) text += QStringLiteral("backup: %1\n").arg(shown(saved.backupPath));
    if (!saved.notesBackupPath.isEmpty()) text += QStringLiteral("notes backup: %1\n").arg(shown(saved.notesBackupPath));
    printText(text);
    return kExitOk;
}

const Registration reg{{"pack", kSynopsis,
                        "Build a database from a folder made by 'extract --raw' (edited, missing and new files).",
                        68, &runPack}};

}  // namespace
}  // namespace tallow::cli

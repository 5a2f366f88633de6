// list FILE [--filter TEXT] [--type L]: the records the table shows under a filter, one
// tab-separated line each, in file order.
#include "cli/common.h"

#include "app/headless/filenames.h"
#include "app/headless/notes.h"
#include "app/headless/recordfilter.h"
#include "core/vocabulary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tallow::cli {
namespace {

constexpr const char* kSynopsis = "list FILE [--filter TEXT] [--type L] [--json | --jsonl]";

// One record as a JSON object.
QJsonObject recordJson(int index, const Record& r, const NotesMap& notes) {
    QJsonArray flagNameList;
    const std::string names = flagNames(r);
    if (names != "-")
        for (const QString& name : QString::fromStdString(names).split('|')) flagNameList.append(name);
    const auto note = notes.find(r.gid);
    return QJsonObject{
        {QStringLiteral("index"), index},
        {QStringLiteral("gid"), static_cast<qint64>(r.gid)},
        {QStringLiteral("gidHex"), QString::fromStdString(gidText(r.gid))},
        {QStringLiteral("type"), knownTypeName(r.typeLetter())},
        {QStringLiteral("typeLetter"), typeLetterText(r.typeLetter())},
        {QStringLiteral("flags"), static_cast<int>(r.flags)},
        {QStringLiteral("flagNames"), flagNameList},
        {QStringLiteral("length"), static_cast<qint64>(r.length)},
        {QStringLiteral("offset"), static_cast<qint64>(r.offset)},
        {QStringLiteral("filePos"), static_cast<qint64>(r.filePos)},
        {QStringLiteral("size"), static_cast<qint64>(r.payload.size())},
        {QStringLiteral("note"), note != notes.end() ? QJsonValue(note->second) : QJsonValue()},
    };
}

QByteArray compactJson(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

int runList(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    const QCommandLineOption filterOption(QStringLiteral("filter"),
                                          QStringLiteral("Only records that match this text, as the Filter box."),
                                          QStringLiteral("TEXT"));
    const QCommandLineOption typeOption(QStringLiteral("type"),
                                        QStringLiteral("Only records of this type letter (a, p, t, b, l, ...)."),
                                        QStringLiteral("L"));
    parser.addOption(filterOption);
    parser.addOption(typeOption);
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("One JSON array of record objects."));
    const QCommandLineOption jsonlOption(QStringLiteral("jsonl"),
                                         QStringLiteral("One JSON object per line, written as the records are listed."));
    parser.addOption(jsonOption);
    parser.addOption(jsonlOption);
    int code = 0;
    const QString synopsis = QString::fromLatin1(kSynopsis);
    if (!parseArgs(parser, synopsis, args, 1, code)) return code;
    if (parser.isSet(jsonOption) && parser.isSet(jsonlOption))
        return usageError(QStringLiteral("--json and --jsonl exclude each other"), synopsis);

    std::uint8_t typeLetter = 0;
    if (parser.isSet(typeOption)) {
        const QString type = parser.value(typeOption);
        if (type.size() != 1 || type.at(0).unicode() > 0xFF)
            return usageError(QStringLiteral("--type takes a single type letter, such as a, p, t, b or l"), synopsis);
        typeLetter = static_cast<std::uint8_t>(type.at(0).unicode());
    }

    const QString path = parser.positionalArguments().at(0);
    const auto db = loadValid(path);
    if (!db) return kExitFailed;
    const NotesMap notes = readNotesBeside(path);

    const std::vector<int> rows = filterRecords(*db, &notes, parser.value(filterOption), typeLetter);
    // Every form is written row by row: the output never has to fit in memory at once.
    if (parser.isSet(jsonOption) || parser.isSet(jsonlOption)) {
        const bool array = parser.isSet(jsonOption);
        if (array) writeOut(std::string_view(rows.empty() ? "[" : "[\n"));
        for (std::size_t n = 0; n < rows.size() && outputOpen(); ++n) {
            const int i = rows[n];
            QByteArray line = compactJson(recordJson(i, db->records[static_cast<std::size_t>(i)], notes));
            if (array && n + 1 < rows.size()) line += ',';
            line += '\n';
            writeOut(line);
        }
        if (array) writeOut(std::string_view("]\n"));
        return kExitOk;
    }

    writeOut(std::string_view("index\tgid\ttype\tflags\tlength\toffset\tfilepos\tsize\tnote\n"));
    QByteArray line;
    for (const int i : rows) {
        if (!outputOpen()) break;
        const Record& r = db->records[static_cast<std::size_t>(i)];
        line = QByteArray::number(i) + '\t' + QByteArray::fromStdString(gidText(r.gid)) + '\t' +
               QByteArray::fromStdString(typeName(r)) + '\t' + QByteArray::fromStdString(flagsColumnText(r)) + '\t' +
               QByteArray::number(r.length) + '\t' + QByteArray::number(r.offset) + '\t' +
               QByteArray::number(r.filePos) + '\t' + QByteArray::number(static_cast<qulonglong>(r.payload.size())) +
               '\t';
        // A note as one column: line breaks, tabs and other control characters escaped.
        const auto note = notes.find(r.gid);
        if (note != notes.end()) line += escapeControls(note->second).toUtf8();
        line += '\n';
        writeOut(line);
    }
    return kExitOk;
}

const Registration reg{{"list", kSynopsis,
                        "The records that pass a filter: index, gid, type, flags, length, offset, position, size, note.",
                        30, &runList}};

}  // namespace
}  // namespace tallow::cli

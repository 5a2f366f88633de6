// list FILE [--filter TEXT] [--type L]: the records the table shows under a filter, one
// tab-separated line each, in file order.
#include "cli/common.h"

#include "app/headless/notes.h"
#include "app/headless/recordfilter.h"
#include "core/vocabulary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tallow::cli {
namespace {

constexpr const char* kSynopsis = "list FILE [--filter TEXT] [--type L] [--json]";

// A note as one column: its line breaks and tabs written as \n and \t.
QByteArray noteColumn(const QString& note) {
    QByteArray out = note.toUtf8();
    out.replace('\n', "\\n");
    out.replace('\t', "\\t");
    return out;
}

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
    parser.addOption(jsonOption);
    int code = 0;
    if (!parseArgs(parser, QString::fromLatin1(kSynopsis), args, 1, code)) return code;

    std::uint8_t typeLetter = 0;
    if (parser.isSet(typeOption)) {
        const QString type = parser.value(typeOption);
        if (type.size() != 1 || type.at(0).unicode() > 0xFF)
            return fail(QStringLiteral("--type takes a single type letter, such as a, p, t, b or l"), kExitUsage);
        typeLetter = static_cast<std::uint8_t>(type.at(0).unicode());
    }

    const QString path = parser.positionalArguments().at(0);
    const auto db = loadValid(path);
    if (!db) return kExitFailed;
    NotesMap notes;
    loadNotesFile(notesPathFor(path), notes);

    const std::vector<int> rows = filterRecords(*db, &notes, parser.value(filterOption), typeLetter);
    if (parser.isSet(jsonOption)) {
        QJsonArray array;
        for (const int i : rows) {
            const Record& r = db->records[static_cast<std::size_t>(i)];
            const auto note = notes.find(r.gid);
            array.append(QJsonObject{
                {QStringLiteral("index"), i},
                {QStringLiteral("gid"), static_cast<qint64>(r.gid)},
                {QStringLiteral("gidHex"), QString::fromStdString(gidText(r.gid))},
                {QStringLiteral("type"), QString::fromStdString(typeName(r))},
                {QStringLiteral("typeLetter"), static_cast<int>(r.typeLetter())},
                {QStringLiteral("flags"), static_cast<int>(r.flags)},
                {QStringLiteral("flagsText"), QString::fromStdString(flagsColumnText(r))},
                {QStringLiteral("length"), static_cast<qint64>(r.length)},
                {QStringLiteral("offset"), static_cast<qint64>(r.offset)},
                {QStringLiteral("filepos"), static_cast<qint64>(r.filePos)},
                {QStringLiteral("size"), static_cast<qint64>(r.payload.size())},
                {QStringLiteral("note"), note != notes.end() ? note->second : QString()},
            });
        }
        printOut(QJsonDocument(array).toJson(QJsonDocument::Indented));
        return kExitOk;
    }

    QByteArray out = "index\tgid\ttype\tflags\tlength\toffset\tfilepos\tsize\tnote\n";
    for (const int i : rows) {
        const Record& r = db->records[static_cast<std::size_t>(i)];
        out += QByteArray::number(i) + '\t' + QByteArray::fromStdString(gidText(r.gid)) + '\t' +
               QByteArray::fromStdString(typeName(r)) + '\t' + QByteArray::fromStdString(flagsColumnText(r)) + '\t' +
               QByteArray::number(r.length) + '\t' + QByteArray::number(r.offset) + '\t' +
               QByteArray::number(r.filePos) + '\t' + QByteArray::number(static_cast<qulonglong>(r.payload.size())) +
               '\t';
        const auto note = notes.find(r.gid);
        if (note != notes.end()) out += noteColumn(note->second);
        out += '\n';
    }
    printOut(out);
    return kExitOk;
}

const Registration reg{{"list", kSynopsis,
                        "The records that pass a filter: index, gid, type, flags, length, offset, position, size, note.",
                        30, &runList}};

}  // namespace
}  // namespace tallow::cli
